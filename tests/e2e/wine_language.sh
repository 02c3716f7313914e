#!/usr/bin/env bash
# The language of the messages under Wine: the message table's German where the user's UI
# language is German (Wine takes it from the Unix locale), English otherwise, and English where
# the ANSI code page cannot spell the German texts; and a language added to the source alone
# (Polish, code page 1250) shows the same way.
#
#   tests/e2e/wine_language.sh BUILD_WIN
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start language "wine_language.sh BUILD_WIN" "$@"

# Wine takes its UI language and its code pages from the Unix locale, which must exist: the test
# builds the ones it uses into a folder of its own.
export LOCPATH=$work/locales
check_cmd "the locales are built" build_locales "$LOCPATH" de_DE.UTF-8:de_DE:UTF-8 ru_RU.UTF-8:ru_RU:UTF-8 \
    pl_PL.UTF-8:pl_PL:UTF-8

out=$work/out err=$work/err
# in_locale ENVIRONMENT ARGS...: the command under Wine with ARGS, its output in $out and $err,
# with no locale variable set but ENVIRONMENT's assignments; returns its exit code.
in_locale() {
    local assignments
    read -r -a assignments <<<"$1"
    shift
    (unset LC_ALL LANG LANGUAGE LC_MESSAGES LC_CTYPE
     export "${assignments[@]}"
     wine_orv_run "$out" "$err" "$@")
}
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
    in_locale "$environment" /?
    rc=$?
    orv_unix_text "$out" >"$work/shown"
    check_cmd "$what: exit code 0" [ "$rc" -eq 0 ]
    check_cmd "$what: the usage text in $expected" cmp -s "$work/usage.$expected" "$work/shown"
    cmp -s "$work/usage.$expected" "$work/shown" || diff "$work/usage.$expected" "$work/shown" | head -5 | sed 's/^/    /'
done

in_locale LC_ALL=de_DE.UTF-8 sys1 /q
check_cmd "message 87 in German, its insert as given" [ "$(orv_unix_text "$err")" = \
    "$(msg_insert 87 /q German | iconv -f UTF-8 -t CP1252)" ]

# A language the source gains shows with nothing else of the build told: the command's source with
# Polish added (its entry naming code page 1250, as windmc reads it) compiled as the build compiles
# it, into a message table of a copy of the installed folder.
polish_mark='Zażółć gęślą jaźń: '
mkdir "$work/pl"
mc_with_language '(Polish=0x415:MSG00415:1250)' "$polish_mark" >"$work/pl/orvcomsg.mc"
# The Windows build checks the source as the Linux build does, each language against its own code
# page: the Polish letters pass in 1250, a Cyrillic one does not.
check "the Windows build's check: each language and its code page" \
    $'English en 1252\nGerman de 1252\nPolish pl 1250' \
    "$("$win_build/core/mc2cat-host" --languages "$work/pl/orvcomsg.mc" 2>&1)"
sed "0,/^$polish_mark/s//${polish_mark}ж /" "$work/pl/orvcomsg.mc" >"$work/cyrillic.mc"
check_contains "the Windows build's check: a Cyrillic letter in Polish refused" \
    "U+0436 is not in code page 1250" "$("$win_build/core/mc2cat-host" --languages "$work/cyrillic.mc" 2>&1)"
windmc=$(command -v x86_64-w64-mingw32-windmc || command -v windmc)
windres=$(command -v x86_64-w64-mingw32-windres || command -v windres)
check_cmd "the source with Polish added compiles to a message table" \
    sh -c 'cd "$1" && "$2" -C 65001 -h . -r . orvcomsg.mc && "$3" -i orvcomsg.rc -o orvcomsg.o &&
           "$4" -shared -nostdlib -Wl,--entry=0 -o orvcomsg.dll orvcomsg.o' \
    sh "$work/pl" "$windmc" "$windres" "$orv_cxx"
polish_folder="$WINEPREFIX/drive_c/Program Files/Orvane Polski"
mkdir -p "$polish_folder"
cp "$ORV_INSTALLED/orvlogon.exe" "$ORV_INSTALLED/orvcore.dll" "$work/pl/orvcomsg.dll" "$polish_folder/"
# The texts expected from here on are the copy's (messages_lib.sh reads ORV_MC).
# shellcheck disable=SC2034
ORV_MC=$work/pl/orvcomsg.mc
# what | environment | expected message 87, in the ANSI code page of the locale's characters
cases=(
    "Polish messages in a Polish locale: code page 1250|LC_ALL=pl_PL.UTF-8|$(msg_insert 87 /q Polish | iconv -f UTF-8 -t CP1250)"
    "Polish messages, Cyrillic code page (1251 has no ł): English|LC_MESSAGES=pl_PL.UTF-8 LC_CTYPE=ru_RU.UTF-8|$(MSG_87 /q)"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what environment expected <<<"$row"
    ORV_INSTALLED=$polish_folder in_locale "$environment" sys1 /q
    rc=$?
    check_cmd "$what: exit code 20" [ "$rc" -eq 20 ]
    check_cmd "$what: message 87" [ "$(orv_unix_text "$err")" = "$expected" ]
    [ "$(orv_unix_text "$err")" = "$expected" ] || orv_unix_text "$err" | head -3 | sed 's/^/    /'
done

assert_finish
