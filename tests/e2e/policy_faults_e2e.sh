#!/usr/bin/env bash
# A policy file that is there but cannot be used: not readable, not parsable, or no regular file
# at all (a FIFO, a directory). Every run then ends at once with exit code 20 and shows nothing,
# as for a function turned off, and the library records the cause in the system log once per
# run (facility auth, level err: the file, the line, what is wrong). A function turned off on
# purpose, and a file that is fine, are not logged.
#
# The system log is caught with a small LD_PRELOAD library (syslog_capture.c) that takes the
# process's syslog(3) calls, so the machine's own log is never written.
#
# Needs ORV_POLICY_FILE (the path built into the library) and ORV_BUILD_DIR: the file is written
# only when it lies inside the build tree, never at a path of the machine's own.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/policy_lib.sh"

policy_take_path

work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-policy.XXXXXX")
on_exit 'rm -rf "$work"'
chmod 755 "$work"  # the capture library is loaded by runs as another user too
if ! syslog_capture_start "$work"; then
    echo "FAIL the syslog capture library does not build"
    printf '%d passed, %d failed\n' 0 1
    exit 1
fi
shim=$SYSLOG_CAPTURE_LIB

read_exact usage_text "$here/expected/usage.txt"
bound=10

# logged_run [RUNNER...] -- ARG...: one run of the command with the capture loaded, bounded; sets
# RUN_RC, RUN_OUT and RUN_ERR, and LOGGED to what it gave the system log.
logged_run() {
    local runner=()
    while [[ $1 != -- ]]; do runner+=("$1"); shift; done
    shift
    : >"$ORV_SYSLOG_CAPTURE"
    chmod 666 "$ORV_SYSLOG_CAPTURE"
    "${runner[@]}" timeout -k 2 "$bound" env LD_PRELOAD="$shim" "$ORVLOGON" "$@" \
        >"$work/out" 2>"$work/err" </dev/null
    RUN_RC=$?
    [[ $RUN_RC -eq 124 || $RUN_RC -eq 137 ]] &&
        fail "the command did not end within $bound s (waiting on the policy file?)"
    read_exact RUN_OUT "$work/out"
    read_exact RUN_ERR "$work/err"
    read_exact LOGGED "$ORV_SYSLOG_CAPTURE"
}

refused() {  # refused CAUSE: the run ended with 20, showed nothing, and logged CAUSE once
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check "standard error" "" "$RUN_ERR"
    check "system log" "auth.err policy file $policy $1; every function is turned off"$'\n' "$LOGGED"
}

# name | file content (printf %b) | what the log says is wrong
malformed=(
    "the letter O for a zero|4301 = O\n|line 1: the value after \"=\" is not a decimal number of at most 9 digits"
    "a colon for the equals sign|4301: 0\n|line 1: the line is not of the form NUMBER = VALUE"
    "a bad line after good ones|# policy\n\n4302 = 0\n4301 = off\n|line 4: the value after \"=\" is not a decimal number of at most 9 digits"
    "a byte-order mark in the middle|17 = 1\n\xEF\xBB\xBF""4301 = 0\n|line 2: the function number before \"=\" is not a decimal number of at most 9 digits"
)
for row in "${malformed[@]}"; do
    IFS='|' read -r name content cause <<<"$row"
    printf '%b' "$content" >"$policy"
    for argline in "" "/c" "sys1 /u user1 /p Pw-Hyg-Policy-4711"; do
        case_name "$name: orvlogon $argline"
        read -r -a args <<<"$argline"
        e2e_remember_secrets "${args[@]}"
        logged_run -- "${args[@]}"
        refused "$cause"
    done
done

case_name "a file larger than any policy"
head -c 70000 /dev/zero | tr '\0' '#' >"$policy"
logged_run -- /?
refused "is larger than 65536 bytes"

rm -f "$policy"
case_name "a FIFO at the policy path does not hold the command"
mkfifo "$policy"
logged_run -- /?
refused "is not a regular file"
logged_run -- sys1 /c
refused "is not a regular file"

rm -f "$policy"
case_name "a directory at the policy path"
mkdir "$policy"
logged_run -- /?
refused "is not a regular file"
rmdir "$policy"

case_name "a link to nothing at the policy path is a file that cannot be opened"
ln -s "$work/nothing-here" "$policy"
logged_run -- /?
refused "cannot be opened: No such file or directory"
rm -f "$policy"

case_name "a file the user may not read (mode 600, another owner)"
printf '4302 = 0\n' >"$policy"
chmod 600 "$policy"
if [[ $(id -u) -eq 0 ]]; then
    # root reads every file: run as nobody, with a build tree that nobody can reach.
    if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$ORVLOGON"; then
        logged_run setpriv --reuid=65534 --regid=65534 --clear-groups -- /?
        refused "cannot be opened: Permission denied"
    else
        echo "note: the build tree is not reachable for user nobody; the unreadable case is skipped"
    fi
else
    chmod 000 "$policy"
    logged_run -- /?
    refused "cannot be opened: Permission denied"
fi
rm -f "$policy"

# Not logged: no file, a function turned off on purpose, a file that turns off others only.
# name | file content (printf %b, "-" for no file) | exit code (0 shows the usage text)
quiet=(
    "no policy file|-|0"
    "4301 turned off on purpose|4301 = 0\n|20"
    "a byte-order mark, then 4301 turned off|\xEF\xBB\xBF""4301 = 0\n|20"
    "a byte-order mark, then another function off|\xEF\xBB\xBF""# saved on Windows\r\n4302 = 0\r\n|0"
)
for row in "${quiet[@]}"; do
    IFS='|' read -r name content rc <<<"$row"
    out=""
    [[ $rc == 0 ]] && out=$usage_text
    case_name "$name"
    rm -f "$policy"
    [[ $content == - ]] || printf '%b' "$content" >"$policy"
    logged_run --
    check "exit code" "$rc" "$RUN_RC"
    check "standard output" "$out" "$RUN_OUT"
    check "standard error" "" "$RUN_ERR"
    check "system log" "" "$LOGGED"
done

e2e_finish
