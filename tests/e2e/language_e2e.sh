#!/usr/bin/env bash
# The language of the messages: German where the environment asks for it and the locale can show
# it, English otherwise, the C locales above all. The locales are built into a folder of the
# test's own (LOCPATH), so the machine's own set is neither needed nor changed.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"

read_exact usage_en "$here/expected/usage.txt"
read_exact usage_de "$here/expected/usage.de.txt"

export LOCPATH=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-locales.XXXXXX")
on_exit 'rm -rf "$LOCPATH"'
# The last cannot hold an umlaut.
build_locales "$LOCPATH" de_DE.UTF-8:de_DE:UTF-8 de_DE.ISO-8859-1:de_DE:ISO-8859-1 \
    de_DE.ASCII:de_DE:ANSI_X3.4-1968 || { echo "FAIL the locales"; exit 1; }
usage_latin1=$(iconv -f UTF-8 -t ISO-8859-1 <<<"$usage_de"; printf x)
usage_latin1=${usage_latin1%x}
usage_latin1=${usage_latin1%$'\n'}

# what | environment (LC_ALL is C in these scripts unless set here) | expected usage text
cases=(
    "LC_ALL German, UTF-8|LC_ALL=de_DE.UTF-8|de"
    "LANG German, LC_ALL unset|LC_ALL= LANG=de_DE.UTF-8|de"
    "LC_MESSAGES over LANG|LC_ALL= LC_MESSAGES=de_DE.UTF-8 LANG=C.UTF-8|de"
    "LC_MESSAGES German, characters of C (ASCII)|LC_ALL= LC_MESSAGES=de_DE.UTF-8 LANG=C|en"
    "LANGUAGE=de in a German locale|LC_ALL= LANGUAGE=de LANG=de_DE.UTF-8|de"
    "LANGUAGE lists an unknown language first|LC_ALL= LANGUAGE=xx:de LANG=de_DE.UTF-8|de"
    "LANGUAGE=xx: no such catalogue|LC_ALL= LANGUAGE=xx LANG=de_DE.UTF-8|en"
    "LC_ALL=C wins over LANGUAGE|LC_ALL=C LANGUAGE=de LANG=de_DE.UTF-8|en"
    "LC_ALL=POSIX|LC_ALL=POSIX LANGUAGE=de|en"
    "a German locale that is not installed|LC_ALL=de_AT.UTF-8|en"
    "Latin-1: converted|LC_ALL=de_DE.ISO-8859-1|latin1"
    "a character set without umlauts: English|LC_ALL=de_DE.ASCII|en"
    "a language name that names a path|LC_ALL= LANGUAGE=../../de LANG=de_DE.UTF-8|en"
)
# in_environment "NAME=VALUE..." COMMAND...: runs COMMAND in this shell with those variables set
# and the other ones that choose the language unset; LC_ALL is C again after it.
in_environment() {
    local a assignments
    read -r -a assignments <<<"$1"
    shift
    unset LANGUAGE LC_MESSAGES LANG
    # shellcheck disable=SC2163
    for a in "${assignments[@]}"; do export "$a"; done
    "$@"
    for a in "${assignments[@]}"; do unset "${a%%=*}"; done
    export LC_ALL=C
}
# check_usage_in "NAME=VALUE..." LANGUAGE: the command shows the usage text of LANGUAGE (de, latin1
# for German in Latin-1, en) there.
check_usage_in() {
    local want
    case $2 in
        de) want=$usage_de ;;
        latin1) want=$usage_latin1 ;;
        en) want=$usage_en ;;
        *) fail "no usage text in <$2>"; return ;;
    esac
    in_environment "$1" orv /?
    check "exit code" 0 "$RUN_RC"
    check "usage text" "$want" "$RUN_OUT"
    check "standard error" "" "$RUN_ERR"
}
for row in "${cases[@]}"; do
    IFS='|' read -r what environment expected <<<"$row"
    case_name "$what"
    check_usage_in "$environment" "$expected"
done

# The language as the other programs of this machine choose it: the machine's own gettext, asked
# through gettext(1) for a one-message catalogue of the test's own, is the measure. Where it reads
# C.UTF-8 as C (glibc from 2.39 on) LANGUAGE counts for nothing there; before, LANGUAGE chooses.
# All the locales are UTF-8 ones, so the character set keeps no text out.
command -v msgfmt >/dev/null && command -v gettext >/dev/null ||
    { echo "FAIL msgfmt and gettext (packages gettext, gettext-base) are needed"; exit 1; }
export TEXTDOMAINDIR=$LOCPATH/messages
mkdir -p "$TEXTDOMAINDIR/de/LC_MESSAGES"
printf 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\nmsgid "en"\nmsgstr "de"\n' |
    msgfmt -o "$TEXTDOMAINDIR/de/LC_MESSAGES/orvprobe.mo" - || { echo "FAIL msgfmt"; exit 1; }
# what | environment
as_gettext=(
    "LANG=C.UTF-8 and LANGUAGE=de|LC_ALL= LANG=C.UTF-8 LANGUAGE=de"
    "LC_ALL=C.UTF-8 and LANGUAGE=de|LC_ALL=C.UTF-8 LANGUAGE=de LANG=de_DE.UTF-8"
    "LC_MESSAGES=C.UTF-8 over a German LANG|LC_ALL= LC_MESSAGES=C.UTF-8 LANG=de_DE.UTF-8 LANGUAGE=de"
    "LANG=C.utf8 and LANGUAGE=de|LC_ALL= LANG=C.utf8 LANGUAGE=de"
    "LANG=C.UTF-8 alone|LC_ALL= LANG=C.UTF-8"
    "LANG=C and LANGUAGE=de|LC_ALL= LANG=C LANGUAGE=de"
    "LC_ALL=POSIX and LANGUAGE=de|LC_ALL=POSIX LANGUAGE=de"
    "LANGUAGE=de and no locale|LC_ALL= LANGUAGE=de"
    "LANGUAGE=de in a locale that is not installed|LC_ALL= LANG=de_AT.UTF-8 LANGUAGE=de"
    "LANGUAGE ends at C|LC_ALL= LANG=de_DE.UTF-8 LANGUAGE=C:de"
    "LANGUAGE passes C.UTF-8 over|LC_ALL= LANG=de_DE.UTF-8 LANGUAGE=C.UTF-8:de"
    "LANGUAGE=fr:de|LC_ALL= LANG=C.UTF-8 LANGUAGE=fr:de"
)
for row in "${as_gettext[@]}"; do
    IFS='|' read -r what environment <<<"$row"
    chosen=$(in_environment "$environment" gettext -d orvprobe en 2>/dev/null)
    case_name "$what: as gettext chooses ($chosen)"
    check_usage_in "$environment" "$chosen"
done

case_name "the German usage text fits 79 columns"
export LC_ALL=de_DE.UTF-8
orv /?
# In Latin-1 every character is one byte, and one column: awk may count bytes.
check "wide lines" "" "$(iconv -f UTF-8 -t ISO-8859-1 <<<"$RUN_OUT" |
    awk 'length($0) > 79 { printf "line %d has %d columns\n", NR, length($0) }')"

# Every message of the command, in German, as the catalogue's source has it. The reasons from the
# vaults stay English.
de() { mc_text "$1" German; }
long_name=$(printf 'S%.0s' {1..236})
long_password=$(printf 'p%.0s' {1..257})
# message | arguments
messages=(
    '87|sys1 /q'
    '1421|sys1 /u USER567890X'
    "1422|sys1 /u u /p $long_password"
    '1442|sys1'
    '1443|sys1 /u u'
    "1466|$long_name /c"
)
for row in "${messages[@]}"; do
    IFS='|' read -r number argline <<<"$row"
    read -r -a args <<<"$argline"
    case_name "message $number in German"
    if [ "$number" = 87 ]; then text=$(msg_insert 87 "${args[1]}" German); else text=$(de "$number"); fi
    check_cmd "a German text of its own" test "$text" != "$(mc_text "$number")"
    orv "${args[@]}"
    check "exit code" 20 "$RUN_RC"
    check "standard error" "$text"$'\n' "$RUN_ERR"
done

# In a locale of one byte per character (ISO-8859-1), the bytes 0x80 to 0x9F are C1 controls to
# the terminal (0x9B starts a control sequence there, as ESC [ does) even where they are part of
# a UTF-8 character: the argument "/\xc3\x9b2J" is "/Û2J" in UTF-8, but "/Ã" and a clear screen
# on a Latin-1 terminal. The message's own text is converted: its "ä" is the byte 0xE4.
case_name "C1 bytes inside UTF-8 in a Latin-1 locale"
export LC_ALL=de_DE.ISO-8859-1
orv sys1 $'/\xc3\x9b2J\xc2\xa0\xe9'
check "exit code" 20 "$RUN_RC"
# The German text in Latin-1, with the argument as the command shows it: its C1 byte escaped.
text_latin1=$(de 87 | iconv -f UTF-8 -t ISO-8859-1)
check "standard error" "${text_latin1%%"%1"*}/"$'\xc3''\x9b2J'$'\xc2\xa0\xe9'"${text_latin1#*"%1"}"$'\n' "$RUN_ERR"
export LC_ALL=de_DE.UTF-8

case_name "the provider listing's heading in German"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-prefix.XXXXXX")
on_exit "rm -rf '$WINEPREFIX'"
export WINEPREFIX
printf 'WINE REGISTRY Version 2\n\n[System\\\\CurrentControlSet\\\\Control\\\\NetworkProvider\\\\Order] 1\n"ProviderOrder"="p"\n\n[System\\\\CurrentControlSet\\\\Services\\\\p\\\\NetworkProvider] 1\n"Name"="Anbieter"\n"ProviderPath"="c:\\\\p.dll"\n' \
    >"$WINEPREFIX/system.reg"
orv /d
check "exit code" 0 "$RUN_RC"
check_contains "heading" "$(de 1462)" "$RUN_OUT"

sandbox_start
case_name "set and clear in German"
orv sys1 /u user1 /p Pw-Lang-De-1
check "set: exit code" 0 "$RUN_RC"
check "set: message" "$(de 1441)"$'\n' "$RUN_OUT"
orv sys1 /c
check "clear: exit code" 0 "$RUN_RC"
check "clear: message" "$(de 1463)"$'\n' "$RUN_OUT"
DBUS_SESSION_BUS_ADDRESS="unix:path=$SANDBOX_ROOT/run/no-such-socket" orv sys1 /u user1 /p Pw-Lang-De-2
check "failed set: exit code" 20 "$RUN_RC"
check_contains "failed set: German, with the vault's own reason" \
    "$(msg_insert 1464 "no D-Bus session bus is reachable" German)" "$RUN_ERR"
DBUS_SESSION_BUS_ADDRESS="unix:path=$SANDBOX_ROOT/run/no-such-socket" orv sys1 /c
check_contains "failed clear: German" "$(msg_insert 1465 "" German)" "$RUN_ERR"

e2e_finish
