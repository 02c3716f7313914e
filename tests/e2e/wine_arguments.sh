#!/usr/bin/env bash
# Arguments outside the code page under Wine, and the command line that other processes read.
#
#   tests/e2e/wine_arguments.sh BUILD_WIN
#
# The prefix's code page is 1252. Japanese, Cyrillic and fullwidth characters have no place in
# it: in the password, the system name, the user ID or an option position they must end the run
# with message 1467 and exit code 20, with nothing stored or cleared, and a fullwidth look-alike
# never acts as an option. Where the command does not read them, they change nothing. Characters the code page holds are stored byte for byte. Once the
# command has read its arguments, its command line as another process reads it (the process
# block, where task managers and WMI look) holds no password.
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start arguments "wine_arguments.sh BUILD_WIN" "$@"
orv_build_credcheck
# Wine reads the Unix arguments in the locale's character set.
export LC_ALL=C.UTF-8
prefix='Orvane/Security/'

not_held=$MSG_1467

names() { credcheck names "$prefix*" | sort | tr '\n' ' '; }
out=$work/out err=$work/err

# A logon that a wrongly taken "/c" would clear.
wine_orv_run "$out" "$err" KEEP /u keeper /p Pw-Hyg-keep
check_cmd "a logon to keep is set" [ "$(names)" = "${prefix}KEEP " ]

# name | arguments (tab-separated)
refused=(
    "Japanese password|SYS1	/u	u	/p	Pw-Hyg-パスワード"
    "Japanese system name|中文	/u	u	/p	Pw-Hyg-a"
    "another Japanese system name|日本	/u	u	/p	Pw-Hyg-b"
    "Japanese system name cleared|韓国	/c"
    "Cyrillic system name|Система	/u	u	/p	Pw-Hyg-c"
    "Cyrillic user ID|SYS2	/u	юзер	/p	Pw-Hyg-d"
    "Cyrillic password|SYS3	/u	u	/p	Pw-Hyg-пароль"
    "fullwidth /c first|／ｃ"
    "fullwidth /c after a system name|KEEP	／ｃ"
    "fullwidth /u|SYS4	／ｕ	u	/p	Pw-Hyg-e"
    "fullwidth /p|SYS5	/u	u	／ｐ	Pw-Hyg-f"
    "fullwidth /C in upper case|KEEP	／Ｃ"
)
for row in "${refused[@]}"; do
    name=${row%%|*}
    IFS=$'\t' read -r -a args <<<"${row#*|}"
    wine_orv_run "$out" "$err" "${args[@]}"
    code=$?
    problems=
    [ "$code" = 20 ] || problems+=" exit $code, wanted 20;"
    [ "$(orv_unix_text "$out")" = "" ] || problems+=" standard output not empty;"
    [ "$(orv_unix_text "$err")" = "$not_held" ] || problems+=" not message 1467: $(orv_unix_text "$err");"
    [ "$(names)" = "${prefix}KEEP " ] || problems+=" stored logons now: $(names);"
    if [ -z "$problems" ]; then pass "refused: $name"; else fail "refused: $name:$problems"; fi
done

# An argument outside the code page counts only where the command reads it: the first argument
# chooses, and of several faults the leftmost wins, as on Linux.
usage_text=$(orv_unix_text "$root/tests/e2e/expected/usage.txt")
wine_orv_run "$out" "$err" '/?' 日本
code=$?
check_cmd "/? before an argument outside the code page: exit 0" [ "$code" = 0 ]
check_cmd "/? before an argument outside the code page: the usage text" \
    [ "$(orv_unix_text "$out")" = "$usage_text" ]
wine_orv_run "$out" "$err" KEEP /x 日本
code=$?
check_cmd "/x before an argument outside the code page: exit 20" [ "$code" = 20 ]
check_cmd "/x before an argument outside the code page: message 87 for /x" \
    [ "$(orv_unix_text "$err")" = "$(MSG_87 /x)" ]
check_cmd "/x before an argument outside the code page: the logon kept" [ "$(names)" = "${prefix}KEEP " ]

# Letters of the code page are kept exactly: é is one byte, 0xe9, in the name, the user ID and
# the password, and the system name is upper-cased in ASCII only.
wine_orv_run "$out" "$err" 'sysÉ' /u 'usé' /p 'Pw-Hyg-é'
check_cmd "set with letters of the code page" [ $? = 0 ]
got=$(credcheck get "${prefix}SYSÉ")
check_cmd "stored under the name as typed, upper-cased in ASCII" \
    [ "$(credcheck names "$prefix*" | grep -c 'SYSÉ$')" = 1 ]
check_cmd "user ID byte for byte" grep -qx 'user=USé' <<<"$(iconv -f CP1252 -t UTF-8 <<<"$got")"
check_cmd "password byte for byte" grep -qx "blob=$(printf 'Pw-Hyg-\xe9' | od -An -tx1 | tr -d ' \n')" \
    <<<"$got"

# The Credential Manager takes SYSé and SYSÉ for one target; the command takes them for two
# systems. A name that Windows upper-cases to another is refused, so that it can neither replace
# nor clear the logon of the other.
for op in "1464|/u	other	/p	Pw-Hyg-other" "1465|/c"; do
    IFS=$'\t' read -r -a args <<<"${op#*|}"
    wine_orv_run "$out" "$err" 'sysé' "${args[@]}"
    code=$?
    check_cmd "a name Windows folds to another, ${args[0]}: exit 20" [ "$code" = 20 ]
    check_cmd "a name Windows folds to another, ${args[0]}: message ${op%%|*}" \
        grep -qF "$(msg_insert "${op%%|*}" "")" <<<"$(orv_unix_text "$err")"
    check_cmd "a name Windows folds to another, ${args[0]}: the other logon kept" \
        grep -qx 'user=USé' <<<"$(credcheck get "${prefix}SYSÉ" | iconv -f CP1252 -t UTF-8)"
done

# Clear all reads nothing after "/c": an argument outside the code page there changes nothing.
wine_orv_run "$out" "$err" /c 日本
code=$?
check_cmd "/c before an argument outside the code page: exit 0" [ "$code" = 0 ]
check_cmd "/c before an argument outside the code page: message 1463" \
    [ "$(orv_unix_text "$out")" = "$(mc_text 1463)" ]
check_cmd "/c before an argument outside the code page: every logon cleared" [ "$(names)" = "" ]

# A console decodes what it is given in its own (OEM) code page: the command writes to it in
# UTF-16, so that é (0xe9 in the ANSI code page) shows as é, not as the OEM code page's Θ. Under
# a pseudo-terminal Wine gives the command a console, which it shows in the locale's UTF-8. A
# file or a pipe keeps the ANSI bytes.
if command -v script >/dev/null; then
    shown=$(cd "$WINEPREFIX/drive_c" && timeout -k 10 120 script -qec \
        "wine '$ORV_INSTALLED/orvlogon.exe' sys1 /é" /dev/null </dev/null 2>&1)
    check_cmd "a console shows é of an argument as é" grep -qF '"/é"' <<<"$shown"
    shows_no_theta() { ! grep -qF Θ <<<"$shown"; }
    check_cmd "a console shows no Θ for é" shows_no_theta
    wine_orv_run "$out" "$err" sys1 /é
    check_cmd "a file gets é as the code page's byte 0xe9" env LC_ALL=C grep -qF $'"/\xe9"' "$err"
else
    fail "the console: script (package bsdutils) is not installed"
fi

# Started with no standard handles at all (a service, a scheduled task): set and clear still do
# their work and end with their exit codes, though nothing can be shown. The test tool nohandles
# starts the command so; the wait is wine's own bound.
nohandles_exe=$work/nohandles.exe
"$orv_cxx" -std=c++17 -Wall -Wextra -Werror -O1 -static -municode -o "$nohandles_exe" \
    "$orv_e2e_dir/nohandles.cpp" || { echo "nohandles.cpp does not build" >&2; exit 1; }
no_handles() { (cd "$WINEPREFIX/drive_c" && wine "$nohandles_exe" "C:\\Program Files\\Orvane\\orvlogon.exe" "$@" </dev/null >/dev/null 2>&1); }
no_handles NOHANDLES /u u /p Pw-Hyg-nohandles
check_cmd "set without standard handles: exit 0" [ $? = 0 ]
check_cmd "set without standard handles: the logon stored" grep -qx 'user=U' <<<"$(credcheck get "${prefix}NOHANDLES")"
no_handles NOHANDLES /c
check_cmd "clear without standard handles: exit 0" [ $? = 0 ]
check_cmd "clear without standard handles: the logon gone" [ "$(names)" = "" ]
no_handles NOHANDLES /x
check_cmd "an argument error without standard handles: exit 20" [ $? = 20 ]

# The command line another process reads, while the command is held at its first message: its
# standard error is a pipe with no room left.
pipe=$work/pipe
mkfifo "$pipe"
exec {hold}<>"$pipe"
dd if=/dev/zero of="/dev/fd/$hold" bs=4096 count=4096 oflag=nonblock 2>/dev/null
dd if=/dev/zero of="/dev/fd/$hold" bs=1 count=65536 oflag=nonblock 2>/dev/null
# The password comes from a variable: bash may report the killed job below with the text of its
# command, which must not hold a password (the build folder's scan would find it in ctest's log).
held_password=Pw-Hyg-wine-held
(cd "$WINEPREFIX/drive_c" && exec wine "$ORV_INSTALLED/orvlogon.exe" WINEHELD /u u \
    /p "$held_password" /x 2>"$pipe" >/dev/null) &
held=$!
line=
for ((tries = 0; tries < 400; tries++)); do
    line=$(credcheck cmdline orvlogon.exe)
    [ -n "$line" ] && [[ $line != *WINEHELD* ]] && break
    sleep 0.05
done
shows_no_argument() { [ -n "$line" ] && [[ $line != *WINEHELD* ]]; }
shows_no_password() { [[ $line != *"$held_password"* ]]; }
check_cmd "the command line shows the command" grep -qi 'orvlogon.exe' <<<"$line"
check_cmd "the command line shows no argument once they are read (waited 20 s)" shows_no_argument
check_cmd "the command line shows no password" shows_no_password
kill -KILL "$held" 2>/dev/null
wait "$held" 2>/dev/null
exec {hold}>&-

assert_finish
