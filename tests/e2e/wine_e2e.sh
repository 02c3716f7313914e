#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine: the installed folder, run as a user runs it,
# against Wine's own Credential Manager and registry, in a private prefix.
#
#   tests/e2e/wine_e2e.sh BUILD_WIN [LINUX_ORVLOGON]
#
# BUILD_WIN holds orvlogon.exe, orvcore.dll and orvcomsg.dll. LINUX_ORVLOGON, when given, is the
# Linux build of the command: the usage text and the argument errors must then read the same on
# both. Expected texts come from core/orvcomsg.mc, the one source of both catalogues.
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start e2e "wine_e2e.sh BUILD_WIN [LINUX_ORVLOGON]" "$@"
mc=$root/core/orvcomsg.mc
# shellcheck source=blank_names_lib.sh
. "$orv_e2e_dir/blank_names_lib.sh"
orv_build_credcheck
prefix='Orvane/Security/'

# Message N as the command shows it, with INSERT in place of "%1" when given: sets `shown` to
# its text and one line end.
message() {
    if [ $# -ge 2 ]; then shown=$(msg_insert "$1" "$2"); else shown=$(mc_text "$1"); fi
    shown=$shown$'\n'
}
message 1441; m_set=$shown
message 1442; m_no_user=$shown
message 1463; m_cleared=$shown

# Every byte the command printed in this run, searched for passwords at the end.
all_output=$work/all-output
: >"$all_output"

# run_case NAME EXIT EXPECTED_STDOUT EXPECTED_STDERR ARGS...: runs the command and compares its
# exit code and both streams, after CR LF -> LF, exactly.
run_case() {
    local name=$1 want_code=$2 want_out=$3 want_err=$4
    shift 4
    local out=$work/out err=$work/err code
    wine_orv_run "$out" "$err" "$@"
    code=$?
    cat "$out" "$err" >>"$all_output"
    local problems=
    [ "$code" = "$want_code" ] || problems+=" exit $code, wanted $want_code;"
    [ "$(orv_unix_text "$out"; echo x)" = "$want_out"x ] || problems+=" stdout differs;"
    [ "$(orv_unix_text "$err"; echo x)" = "$want_err"x ] || problems+=" stderr differs;"
    if [ -z "$problems" ]; then
        pass "$name"
    else
        fail "$name:$problems"
        diff <(printf '%s' "$want_out") <(orv_unix_text "$out") | sed 's/^/    out /'
        diff <(printf '%s' "$want_err") <(orv_unix_text "$err") | sed 's/^/    err /'
    fi
}

stored_count() { credcheck count "$prefix*"; }
no_logon_stored() { [ "$(stored_count)" = 0 ]; }

# The usage text as the catalogue and its six groups make it.
expected_usage() {
    local n
    for n in $(seq 1444 1459); do
        message "$n"
        printf '%s' "$shown"
        case $n in 1444 | 1445 | 1452 | 1453 | 1456 | 1459) echo ;; esac
    done
}

# --- Usage text and console ----------------------------------------------------------------------

usage=$(expected_usage; echo x)
usage=${usage%x}
for args in "" "?" "/?"; do
    # shellcheck disable=SC2086
    run_case "usage text for '${args}'" 0 "$usage" "" $args
done
run_case "'/ ?' is a system name, not a request for the usage text" 20 "" "$m_no_user" "/ ?"

wine_orv_run "$work/out" "$work/err"
check_cmd "every line on the console ends with CR LF" \
    test "$(grep -c $'\r$' "$work/out")" = "$(wc -l <"$work/out")" -a -s "$work/out"

if [ -n "$linux_orvlogon" ]; then
    "$linux_orvlogon" >"$work/linux-usage"
    check_cmd "usage text reads as the Linux build's" \
        test "$(orv_unix_text "$work/out")" = "$(cat "$work/linux-usage")"
fi

# --- Argument errors: exit 20, the message on stderr, nothing stored -----------------------------

long_system=$(printf 'S%.0s' $(seq 236))
long_password=Pw-Hyg-$(printf 'p%.0s' $(seq 250))
argument_errors=(
    # name                      | message | insert | arguments (separated by |)
    "/u without a value         |1442|     |SYS1|/u"
    "/p without a value         |1443|     |SYS1|/u|ALICE|/p"
    "/u followed by /p          |1442|     |SYS1|/u|/p|Pw-Hyg-secret"
    "/p followed by /u          |1443|     |SYS1|/p|/u|ALICE"
    "no password to set         |1443|     |SYS1|/u|ALICE"
    "no user ID to set          |1442|     |SYS1|/p|Pw-Hyg-secret"
    "unknown option             |87  |/q   |SYS1|/q"
    "empty argument             |87  |     |SYS1|"
    "user ID of 11 bytes        |1421|     |SYS1|/u|ABCDEFGHIJK|/p|Pw-Hyg-secret"
    "password of 257 bytes      |1422|     |SYS1|/u|ALICE|/p|$long_password"
    "system name of 236 bytes   |1466|     |$long_system|/u|ALICE|/p|Pw-Hyg-secret"
    "leftmost faulty argument   |87  |/x   |SYS1|/u|ALICE|/x|/u|ABCDEFGHIJK"
)
for row in "${argument_errors[@]}"; do
    IFS='|' read -r -a field <<<"$row"
    name=${field[0]%"${field[0]##*[! ]}"}
    number=${field[1]// /}
    insert=${field[2]// /}
    args=("${field[@]:3}")
    [ "${row: -1}" = "|" ] && args+=("")  # an empty last argument
    if [ "$number" = 87 ]; then message 87 "$insert"; else message "$number"; fi
    run_case "argument error: $name" 20 "" "$shown" "${args[@]}"
    if [ -n "$linux_orvlogon" ]; then
        "$linux_orvlogon" "${args[@]}" >"$work/linux-out" 2>"$work/linux-err"
        linux_code=$?
        wine_orv_run "$work/out" "$work/err" "${args[@]}"
        linux_text="$linux_code:$(cat "$work/linux-err")"
        windows_text="20:$(orv_unix_text "$work/err")"
        check_cmd "argument error reads as the Linux build's: $name" \
            test "$linux_text" = "$windows_text"
        [ "$linux_text" = "$windows_text" ] ||
            printf '  Linux:   %q\n  Windows: %q\n' "$linux_text" "$windows_text"
    fi
done
check_cmd "no argument error stored anything" no_logon_stored

# --- System names that are empty or blank: systems of their own, as in the Linux vaults ------

# The installed command for blank_names_check, its output kept for the scan at the end.
wine_blank_run() {
    wine_orv_run "$work/out" "$work/err" "$@"
    RUN_RC=$?
    cat "$work/out" "$work/err" >>"$all_output"
    RUN_OUT=$(orv_unix_text "$work/out"; echo x)
    RUN_OUT=${RUN_OUT%x}
    RUN_ERR=$(orv_unix_text "$work/err"; echo x)
    RUN_ERR=${RUN_ERR%x}
}
# The user ID of the system's credential, as CredReadA gives it, or nothing.
wine_blank_look() { credcheck get "$prefix$1" 2>/dev/null | sed -n 's/^user=//p'; }
case_name "system names that are empty or blank"
blank_names_check wine_blank_run wine_blank_look
case_name ""
check_cmd "the blank names left no logon stored" no_logon_stored

# --- Set, replace, clear one and clear all are the vault contract's (contract/); here what
# Wine's Credential Manager has of its own, checked with CredReadA.

# credential TARGET: what credcheck reads back, on one line.
credential() { credcheck get "$1" | tr '\n' ' '; }

# Wine keeps each credential under a registry key named "Generic: " and the target, and takes a
# key name of at most 256 characters: under Wine a system name may have 231 bytes, not the 235
# that Windows and the command allow (the Linux tests cover 235).
max_system=$(printf 'm%.0s' $(seq 231))
run_case "system name of 231 bytes" 0 "$m_set" "" "$max_system" /u carol /p Pw-Hyg-x
check_cmd "its credential is named with the upper-cased system name" \
    test "$(credential "${prefix}${max_system^^}")" = "user=CAROL blob=$(hex Pw-Hyg-x) persist=2 "

# The same limit gives a real refusal to report: the command must say so and fail, never confirm.
message 1464 "the Credential Manager did not store the credential: Element not found (error 1168)."
run_case "a write the Credential Manager refuses is reported, exit 20" 20 "" "$shown" \
    "$(printf 'r%.0s' $(seq 235))" /u carol /p Pw-Hyg-Refused-1
run_case "clear all" 0 "$m_cleared" "" /C
check_cmd "clear all removed every default logon" no_logon_stored

check_cmd "no password appeared in any output" test -z "$(grep -a -F Pw-Hyg- "$all_output")"

# --- Every text of orvcomsg.dll reads as orvcomsg.mc has it ------------------------------------

# Built against the installed orvcore.dll (linked to the DLL itself, as the folder holds no import
# library) and run beside it, as the command is.
catdump_exe=$ORV_INSTALLED/catdump.exe
if "$orv_cxx" -std=c++17 -Wall -Wextra -Werror -O1 -static \
        -I"$root/core/include" -o "$catdump_exe" "$orv_e2e_dir/catdump.cpp" "$win_build/orvcore.dll"; then
    numbers=$(sed -n 's/^MessageId=[ \t]*\([0-9][0-9]*\).*/\1/p' "$mc")
    # shellcheck disable=SC2086
    (cd "$WINEPREFIX/drive_c" && wine "$catdump_exe" $numbers 1) | sed 's/\r$//' >"$work/catdump"
    {
        for n in $numbers; do
            echo "$n"
            mc_text "$n"
            echo
        done
        echo 1
        echo "Message 1 is not in the message catalogue C:\\Program Files\\Orvane\\orvcomsg.dll."
    } >"$work/catalogue-expected"
    check_cmd "every message of orvcomsg.dll reads as orvcomsg.mc has it, a missing one says so" \
        cmp -s "$work/catalogue-expected" "$work/catdump"
    diff "$work/catalogue-expected" "$work/catdump" | sed 's/^/    /'
    rm -f "$catdump_exe"
else
    fail "catdump.cpp builds"
fi

# --- The catalogue is read beside orvcore.dll, never from the current directory -----------------

mkdir -p "$work/cwd"
mv "$ORV_INSTALLED/orvcomsg.dll" "$work/cwd/"
ORV_RUN_DIR=$work/cwd run_case "an orvcomsg.dll in the current directory is not read" 20 "" \
    "Message 1442 cannot be shown: the message catalogue C:\\Program Files\\Orvane\\orvcomsg.dll cannot be read.
" SYS1 /u
mv "$work/cwd/orvcomsg.dll" "$ORV_INSTALLED/"

# --- The administrator's policy key --------------------------------------------------------------

policy_key='HKLM\Software\Policies\Orvane\Security\Functions'
policy_cases=(
    # value of 4301 | type      | the command runs
    "0              |REG_DWORD  |no"
    "1              |REG_DWORD  |yes"
    # A value of another type is a fault, and a fault turns the command off.
    "0              |REG_SZ     |no"
    "1              |REG_SZ     |no"
    "0              |REG_QWORD  |no"
    "1              |REG_QWORD  |no"
    "00000000       |REG_BINARY |no"
    "000000000000   |REG_BINARY |no"
)
for row in "${policy_cases[@]}"; do
    IFS='|' read -r data type runs <<<"$row"
    data=${data// /} type=${type// /} runs=${runs// /}
    wine reg add "$policy_key" /v 4301 /t "$type" /d "$data" /f >/dev/null
    if [ "$runs" = yes ]; then
        run_case "policy 4301 = $type $data leaves the command on" 0 "$usage" ""
    else
        run_case "policy 4301 = $type $data: usage shows nothing" 20 "" ""
        run_case "policy 4301 = $type $data: set shows nothing" 20 "" "" sys3 /u erin /p Pw-Hyg-z
        check_cmd "policy 4301 = $type $data: nothing stored" no_logon_stored
    fi
done
wine reg delete "$policy_key" /va /f >/dev/null
wine reg add "$policy_key" /v 4302 /t REG_DWORD /d 0 /f >/dev/null
run_case "another function turned off leaves this one on" 0 "$usage" ""
wine reg delete 'HKLM\Software\Policies\Orvane' /f >/dev/null

# --- Output that cannot be written ---------------------------------------------------------------

# A pipe whose reader has gone (a FIFO opened for reading and writing, then for writing, then its
# reading end closed), or a full device: the text is lost, the exit code stays what the command
# did. The console backend's WriteFile fails there, and nothing kills the process.
streams_run() {  # streams_run STREAM ARG...: sets code
    local stream=$1
    shift
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
    # The pipe is handed on as the open descriptor: opening it again by name would wait for a
    # reader.
    local exe=$ORV_INSTALLED/orvlogon.exe
    cd "$WINEPREFIX/drive_c" || return 1
    case $stream in
        out) wine "$exe" "$@" >&4 2>"$work/err" ;;
        err) wine "$exe" "$@" 2>&4 >"$work/out" ;;
        both) wine "$exe" "$@" >&4 2>&4 ;;
        full) wine "$exe" "$@" >/dev/full 2>/dev/full ;;
    esac
    code=$?
    cd - >/dev/null || return 1
    exec 4>&-
}
# exit code | arguments
streams_cases=(
    "0 |"
    "20|SYS1 /x"
    "20|SYS1 /u"
)
for row in "${streams_cases[@]}"; do
    want=${row%%|*} want=${want// /}
    read -r -a args <<<"${row#*|}"
    for stream in out err both full; do
        streams_run "$stream" "${args[@]}"
        check_cmd "orvlogon ${args[*]} with $stream into a stream that takes nothing: exit $want" \
            test "$code" = "$want"
    done
done
for stream in out both full; do
    streams_run "$stream" streams1 /u carol /p Pw-Hyg-streams
    check_cmd "set with $stream into a stream that takes nothing: exit 0" test "$code" = 0
    check_cmd "set with $stream into a stream that takes nothing: stored" \
        test "$(credential "${prefix}STREAMS1")" = "user=CAROL blob=$(hex Pw-Hyg-streams) persist=2 "
    streams_run "$stream" streams1 /c
    check_cmd "clear with $stream into a stream that takes nothing: exit 0" test "$code" = 0
    check_cmd "clear with $stream into a stream that takes nothing: gone" \
        test "$(credential "${prefix}STREAMS1")" = ""
done

# --- The provider listing from the machine's registry --------------------------------------------

message 1462
heading=$shown$'\n'
run_case "/d without the order key: the heading and an empty line only, exit 20" 20 "$heading" "" /d

services='HKLM\System\CurrentControlSet\Services'
wine reg add 'HKLM\System\CurrentControlSet\Control\NetworkProvider\Order' \
    /v ProviderOrder /t REG_SZ /d 'Alpha,,Beta, Gamma,Missing,Alpha' /f >/dev/null
wine reg add "$services\\Alpha\\NetworkProvider" /v Name /t REG_SZ /d 'Alpha Network' /f >/dev/null
wine reg add "$services\\Alpha\\NetworkProvider" /v ProviderPath /t REG_EXPAND_SZ \
    /d '%SystemRoot%\System32\alpha.dll' /f >/dev/null
wine reg add "$services\\Alpha\\NetworkProvider" /v Class /t REG_DWORD /d 1 /f >/dev/null
wine reg add "$services\\Beta\\NetworkProvider" /v ProviderPath /t REG_SZ /d 'C:\beta.dll' /f >/dev/null
wine reg add "$services\\Beta\\NetworkProvider" /v NAME /t REG_SZ /d '' /f >/dev/null
wine reg add "$services\\ Gamma\\NetworkProvider" /v DeviceName /t REG_SZ /d 'x' /f >/dev/null
wine reg add "$services\\Missing" /v Start /t REG_DWORD /d 4 /f >/dev/null
# Wine gives a key's values in the order of their names (Windows in the order they were
# written), so Beta's NAME comes first although it was written last. " Gamma" (with its blank)
# has a provider key without either value: an empty line; Missing has none: nothing.
run_case "/d lists each provider in the order's order, as stored" 0 "${heading}  Name: Alpha Network
  ProviderPath: %SystemRoot%\\System32\\alpha.dll

  NAME: 
  ProviderPath: C:\\beta.dll


  Name: Alpha Network
  ProviderPath: %SystemRoot%\\System32\\alpha.dll

" "" /D

# The prefix may serve the next test script: leave its registry as it was.
wine reg delete 'HKLM\System\CurrentControlSet\Control\NetworkProvider' /f >/dev/null
for service in Alpha Beta ' Gamma' Missing; do
    wine reg delete "$services\\$service" /f >/dev/null
done

assert_finish
