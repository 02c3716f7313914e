#!/usr/bin/env bash
# The command against a Secret Service that fails: not reachable, gone mid-run, locked, not
# answering. Every store operation then ends within the vault's bound with message 1464 (set) or
# 1465 (clear, clear all) and exit code 20, and a later run against a healthy vault works.
#
#   ORVLOGON=build/orvlogon vault_faults.sh BOUND_MS
#
# BOUND_MS is the bound of one vault operation that the binary was built with
# (ORV_VAULT_TIMEOUT_MS); a run may take that long and a few seconds more for its own start.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

bound_ms=${1:?usage: vault_faults.sh BOUND_MS}
slack_ms=5000

# bus METHOD [ARG...]: calls a method of the session bus itself.
bus() {
    local method=$1
    shift
    dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus "org.freedesktop.DBus.$method" "$@"
}
# on_bus PID...: each of these processes has a connection to the session bus.
on_bus() {
    local name pids=" " pid
    for name in $(bus ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
        pids+="$(bus GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '/uint32/ { print $2 }') "
    done
    for pid; do [[ "$pids" == *" $pid "* ]] || return 1; done
}

# The operations tried against every fault: arguments and the message that reports their failure.
operations=(
    "1464 FAULTSYS /u user1 /p Pw-Hyg-Fault-1"
    "1465 FAULTSYS /c"
    "1465 /c"
)

# expect_failure NUMBER START_MS: the last run failed as it must, within the bound.
expect_failure() {
    local number=$1 elapsed=$(($(now_ms) - $2)) prefix
    case $number in
        1464) prefix=$MSG_1464 ;;
        1465) prefix=$MSG_1465 ;;
    esac
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "message $number" "$prefix" "$RUN_ERR"
    local text=${RUN_ERR%$'\n'}
    check "the reason ends with a full stop: <$text>" . "${text: -1}"
    check "ended within ${bound_ms} ms and ${slack_ms} ms for the start" 1 \
        "$((elapsed <= bound_ms + slack_ms))"
}

# every_operation_fails [OP...]: runs each OP ("NUMBER ARGUMENTS...", by default each of
# operations) and expects each to fail with message NUMBER.
every_operation_fails() {
    local op start
    (($#)) || set -- "${operations[@]}"
    for op in "$@"; do
        read -r -a words <<<"$op"
        start=$(now_ms)
        orv "${words[@]:1}"
        expect_failure "${words[0]}" "$start"
    done
}

# A run that works: set a logon and find it in the vault.
healthy_run_works() {
    orv HEALTHY /u user2 /p Pw-Hyg-Fault-2
    check "exit code after the fault" 0 "$RUN_RC"
    check "the vault after the fault" "system=HEALTHY user=USER2 label=Orvane default logon for HEALTHY" \
        "$(vault_items system HEALTHY)"
}

# bg_wait NAME PID: waits for it and sets RUN_RC, RUN_OUT and RUN_ERR.
bg_wait() {
    wait_pid $((bound_ms * 4 / 1000 + 60)) "the run $1" "$2"
    RUN_RC=$?
    read_exact RUN_OUT "$E2E_RUNS/$1.out"
    read_exact RUN_ERR "$E2E_RUNS/$1.err"
}

# No private bus at all, and nothing that could lead to the user's own: the bus address is unset
# or leads nowhere, and the folder where a user's bus would be found is an empty one of ours.
export HOME=$E2E_RUNS/home XDG_RUNTIME_DIR=$E2E_RUNS/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DBUS_STARTER_ADDRESS DISPLAY WAYLAND_DISPLAY

case_name "no session bus"
every_operation_fails

case_name "a session bus address leading nowhere"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_RUNS/no-such-bus
every_operation_fails

case_name "a session bus without a Secret Service"
sandbox_start --bus-only
every_operation_fails
sandbox_stop

case_name "a locked collection"
sandbox_start
orv LOCKED /u user3 /p Pw-Hyg-Fault-3
check "setting before the lock" 0 "$RUN_RC"
sandbox_lock_keyring
# A locked keyring may hold logons that no search shows, so clearing fails under the lock; the
# clears name the system that surely has one.
every_operation_fails "1464 FAULTSYS /u user1 /p Pw-Hyg-Fault-4" "1465 LOCKED /c" "1465 /c"
check "the vault under the lock" "system=LOCKED user=USER3 label=Orvane default logon for LOCKED" \
    "$(vault_items)"
sandbox_stop
case_name "a locked collection, then a healthy one"
sandbox_start
healthy_run_works
sandbox_stop

case_name "the Secret Service stopped (SIGSTOP)"
sandbox_start
kill -STOP "$SANDBOX_KEYRING_PID"
every_operation_fails
kill -CONT "$SANDBOX_KEYRING_PID"
case_name "the Secret Service stopped, then answering again"
healthy_run_works
sandbox_stop

# The daemon is stopped first, so that no run can finish before its vault goes, and killed once
# every run is on the bus: each has begun talking to it (or is about to).
case_name "the Secret Service killed mid-run"
sandbox_start
for i in 1 2 3 4 5 6 7 8; do orv "GONE$i" /u user4 /p "Pw-Hyg-Fault-5$i"; done
kill -STOP "$SANDBOX_KEYRING_PID"
start=$(now_ms)
orv_bg set GONE1 /u user5 /p Pw-Hyg-Fault-6
set_pid=$BG_PID
orv_bg clear GONE2 /c
clear_pid=$BG_PID
orv_bg clear-all /c
clear_all_pid=$BG_PID
wait_until 60 "the three runs to connect to the session bus" \
    on_bus "$set_pid" "$clear_pid" "$clear_all_pid"
kill -KILL "$SANDBOX_KEYRING_PID"
wait "$SANDBOX_KEYRING_PID" 2>/dev/null
SANDBOX_KEYRING_PID=""
bg_wait set "$set_pid"
expect_failure 1464 "$start"
bg_wait clear "$clear_pid"
expect_failure 1465 "$start"
bg_wait clear-all "$clear_all_pid"
expect_failure 1465 "$start"
sandbox_stop
case_name "the Secret Service killed, then a new one"
sandbox_start
healthy_run_works
sandbox_stop

e2e_finish
