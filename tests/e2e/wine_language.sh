#!/usr/bin/env bash
# The language of the messages under Wine: the message table's German where the user's UI
# language is German (Wine takes it from the Unix locale), English otherwise, and English where
# the ANSI code page cannot spell the German texts.
#
#   tests/e2e/wine_language.sh BUILD_WIN
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start language "wine_language.sh BUILD_WIN" "$@"
# shellcheck source=messages_lib.sh
. "$orv_e2e_dir/messages_lib.sh"

# Wine takes its UI language and its code pages from the Unix locale, which must exist: the test
# builds the ones it uses into a folder of its own.
export LOCPATH=$work/locales
check_cmd "the locales are built" build_locales "$LOCPATH" de_DE.UTF-8:de_DE:UTF-8 ru_RU.UTF-8:ru_RU:UTF-8

out=$work/out err=$work/err
# The texts as a pipe gets them under Wine: in the ANSI code page (1252 for German).
iconv -f UTF-8 -t CP1252 "$orv_e2e_dir/expected/usage.de.txt" >"$work/usage.de"
cp "$orv_e2e_dir/expected/usage.txt" "$work/usage.en"

# what | environment | expected usage text
cases=(
    "a German locale|LC_ALL=de_DE.UTF-8|de"
    "LANG German|LANG=de_DE.UTF-8|de"
    "the C locale|LC_ALL=C|en"
    "German messages, Cyrillic code page (1251 has no umlauts)|LC_MESSAGES=de_DE.UTF-8 LC_CTYPE=ru_RU.UTF-8|en"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what environment expected <<<"$row"
    read -r -a assignments <<<"$environment"
    (unset LC_ALL LANG LANGUAGE LC_MESSAGES LC_CTYPE
     export "${assignments[@]}"
     wine_orv_run "$out" "$err" /?)
    rc=$?
    orv_unix_text "$out" >"$work/shown"
    check_cmd "$what: exit code 0" [ "$rc" -eq 0 ]
    check_cmd "$what: the usage text in $expected" cmp -s "$work/usage.$expected" "$work/shown"
    cmp -s "$work/usage.$expected" "$work/shown" || diff "$work/usage.$expected" "$work/shown" | head -5 | sed 's/^/    /'
done

(unset LANG LANGUAGE; export LC_ALL=de_DE.UTF-8; wine_orv_run "$out" "$err" sys1 /q)
check_cmd "message 87 in German, its insert as given" [ "$(orv_unix_text "$err")" = \
    "$(msg_insert 87 /q German | iconv -f UTF-8 -t CP1252)" ]

assert_finish
