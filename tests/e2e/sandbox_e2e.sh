#!/usr/bin/env bash
# The private keyring of the end-to-end tests comes up on a busy machine, where a process started
# in the background may run only long after the script has gone on. strace holds back, by 0.7 s
# each, the daemon's own start and every opening of the file that once handed it its password:
# the keyring must still come up unlocked, and its password must be in no file of the sandbox.
# Skipped (77) where strace is missing or may not trace.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

case_name "the keyring daemon starting late"
if [[ "${1:-}" == --inner ]]; then
    # The sandbox's folder at the path given, so that strace can name the files in it.
    known=$2
    mktemp() { mkdir "$known" && printf "%s\n" "$known"; }
    sandbox_start
    check "the default collection unlocked" 0 "$(sandbox_default_unlocked; echo $?)"
    check "no file of the sandbox holds its password" "" \
        "$(grep -rlF -e "sandbox-unlock-$$" "$SANDBOX_ROOT" 2>/dev/null)"
    sandbox_stop
    e2e_finish
fi
if ! command -v strace >/dev/null || ! strace -f -qq -o /dev/null true 2>/dev/null; then
    echo "strace is missing or may not trace here (Debian package strace): skipped"
    exit 77
fi
daemon=$(realpath "$(command -v gnome-keyring-daemon)")
known=$E2E_RUNS/sandbox
strace -f -qq -o /dev/null -e trace=openat,execve -e inject=openat,execve:delay_enter=700000 \
    -P "$known/unlock" -P "$daemon" bash "$0" --inner "$known"
