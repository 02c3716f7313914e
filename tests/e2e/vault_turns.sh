#!/usr/bin/env bash
# Runs that change the Secret Service take turns: each owns a name on the session bus while it
# changes the vault, queued behind whoever owns it. Here a tool of the tests (name_holder) owns
# that name, as any program of the user could:
#   1. While it holds the name, a set, a clear and a clear all started together each wait, fail
#      within the vault's bound saying that another program, by its PID, holds the name, and
#      change nothing; a read takes no turn and answers meanwhile.
#   2. A set queued behind it goes on as soon as it goes away, and sets the logon.
#
#   ORVLOGON=build/orvlogon NAME_HOLDER=build/tests/name_holder LOGONREAD=build/tests/logonread \
#       vault_turns.sh BOUND_MS
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

bound_ms=${1:?usage: vault_turns.sh BOUND_MS}
: "${NAME_HOLDER:?NAME_HOLDER must name the built name_holder}"
: "${LOGONREAD:?LOGONREAD must name the built logonread}"
slack_ms=5000
turn_name=org.orvane.Security.DefaultLogon.Writer
# The holder here is no run of the command: the reason names it by the PID that the bus tells,
# as another program (set once it runs).
held_text=""

# queued COUNT: the name has its owner and COUNT-1 connections waiting for it.
queued() {
    [[ $(dbus-send --session --print-reply --reply-timeout=5000 --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListQueuedOwners "string:$turn_name" 2>/dev/null |
        grep -c 'string ":') == "$1" ]]
}

# Starts name_holder and waits until the name is its own; sets HOLDER_PID.
hold_turn() {
    "$NAME_HOLDER" "$turn_name" >"$E2E_RUNS/holder.out" 2>"$E2E_RUNS/holder.err" </dev/null &
    HOLDER_PID=$!
    on_exit "stop_pid 10 name_holder $HOLDER_PID"
    wait_until 30 "name_holder to own $turn_name" grep -qx held "$E2E_RUNS/holder.out" ||
        fail "name_holder did not get the name: $(cat "$E2E_RUNS/holder.err")"
}

# bg_wait NAME PID: waits for it and sets RUN_RC, RUN_OUT and RUN_ERR.
bg_wait() {
    wait_pid $((bound_ms * 4 / 1000 + 60)) "the run $1" "$2"
    RUN_RC=$?
    read_exact RUN_OUT "$E2E_RUNS/$1.out"
    read_exact RUN_ERR "$E2E_RUNS/$1.err"
}

sandbox_start
orv TURNSYS /u olduser /p Pw-Hyg-Turn-Old
check "setting before the name is held" 0 "$RUN_RC"
orv OTHERSYS /u other /p Pw-Hyg-Turn-Other
check "setting a second system" 0 "$RUN_RC"
before=$(vault_items)

case_name "the name held: changes wait and fail within the bound"
hold_turn
held_text="another program (PID $HOLDER_PID) holds the name that the runs of this command take turns with ($turn_name), and has held it for longer than"
start=$(now_ms)
orv_bg set TURNSYS /u newuser /p Pw-Hyg-Turn-New
set_pid=$BG_PID
orv_bg clear TURNSYS /c
clear_pid=$BG_PID
orv_bg clear-all /c
clear_all_pid=$BG_PID
# Reads take no turn: one that waited would outlast the holder's hold, and fail.
read_user=$(printf %s Pw-Hyg-Turn-Old | "$LOGONREAD" TURNSYS)
check "a read while the name is held" "OLDUSER same" "$read_user"
bound_text="$bound_ms ms"
((bound_ms % 1000 == 0)) && bound_text="$((bound_ms / 1000)) seconds"
((bound_ms == 1000)) && bound_text="1 second"
for run in "set $set_pid 1464" "clear $clear_pid 1465" "clear-all $clear_all_pid 1465"; do
    read -r name pid number <<<"$run"
    message=$MSG_1465
    [[ $number == 1464 ]] && message=$MSG_1464
    bg_wait "$name" "$pid"
    elapsed=$(($(now_ms) - start))
    check "$name: exit code" 20 "$RUN_RC"
    check "$name: standard output" "" "$RUN_OUT"
    check_contains "$name: the reason" "$message$held_text $bound_text" "$RUN_ERR"
    check "$name: waited out the bound (${elapsed} ms)" 1 "$((elapsed >= bound_ms - 1000))"
    check "$name: ended within the bound and ${slack_ms} ms (${elapsed} ms)" 1 \
        "$((elapsed <= bound_ms + slack_ms))"
done
check "the vault after the runs that waited" "$before" "$(vault_items)"
check "the holder still holds the name, and no run waits for it" 0 "$(queued 1; echo $?)"

case_name "the holder goes away: a queued set goes on at once"
orv_bg set2 TURNSYS /u newuser /p Pw-Hyg-Turn-New
set_pid=$BG_PID
wait_until 30 "the set to queue for $turn_name" queued 2 || fail "the set never queued for the name"
stop_pid 10 name_holder "$HOLDER_PID"
bg_wait set2 "$set_pid"
check "exit code" 0 "$RUN_RC"
check "standard output" "$MSG_1441"$'\n' "$RUN_OUT"
check "standard error" "" "$RUN_ERR"
check "the vault after the set" "system=TURNSYS user=NEWUSER label=Orvane default logon for TURNSYS" \
    "$(vault_items system TURNSYS)"
check "nobody holds the name once the set has ended" 0 "$(queued 0; echo $?)"
sandbox_stop

e2e_finish
