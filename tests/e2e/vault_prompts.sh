#!/usr/bin/env bash
# Prompts that a Secret Service hands out on a set, against the tests' own service
# (fake_secret_service): a keyring that is locked or not, a display or none, and a prompt that
# completes, is dismissed (as a person does, or by the service itself as an item goes) or gets no
# answer. The prompt is run with an empty window id where someone can answer it; one that gets no
# answer is dismissed (after a few seconds without a display), also when the run is stopped with
# SIGTERM or SIGINT; a locked keyring without a display fails at once, without a prompt. A
# dismissed prompt is not run again, unless the service dismissed it while an item went. "Locked"
# is said only when the keyring is. A write that the service refuses after making the item is
# taken back.
#
#   ORVLOGON=build/orvlogon FAKE_SECRET_SERVICE=build/tests/fake_secret_service vault_prompts.sh
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
sandbox_start --bus-only
source "$here/fake_service_lib.sh"
log=$fake_log

CONFIRM_DISMISSED="the Secret Service asked for a confirmation, and it was dismissed"
NOT_CONFIRMED="the Secret Service wants a confirmation that this command may use it"
LOCKED="the keyring \"Fake\" is locked, and this command cannot answer the prompt that unlocks it"
UNLOCK_DISMISSED="the keyring is locked, and the prompt that unlocks it was dismissed"

# locked | display | answer | exit code | reason (after message 1464) | the service's log.
# A dismissed prompt is final: it is never shown again, with a display or without. Only one that
# the service dismissed by itself while it said that an item was deleted is run once more. A
# locked keyring (the service's only one) is asked to unlock before anything searches, by a
# prompt of its own; the write's confirmation then comes as on an open keyring.
rows=(
    "0||complete|0||Prompt "
    "0||dismiss|20|$CONFIRM_DISMISSED|Prompt "
    "0||silent|20|$NOT_CONFIRMED|Prompt |Dismiss"
    "0||withdraw|0||Prompt |Prompt "
    "0|:99|complete|0||Prompt "
    "0|:99|dismiss|20|$CONFIRM_DISMISSED|Prompt "
    "0|:99|withdraw|0||Prompt |Prompt "
    "1||complete|20|$LOCKED|"
    "1||dismiss|20|$LOCKED|"
    "1||silent|20|$LOCKED|"
    "1|:99|complete|0||Prompt |Prompt "
    "1|:99|dismiss|20|$UNLOCK_DISMISSED|Prompt "
)
for row in "${rows[@]}"; do
    IFS='|' read -r locked display answer rc reason expected_calls <<<"$row"
    expected_calls=${row#*|*|*|*|*|}
    case_name "locked=$locked display=${display:-none} answer=$answer"
    fake_start "$locked" "$answer"
    started=$SECONDS
    DISPLAY=$display orv prompted /u alice /p Pw-Hyg-Prompt-1
    elapsed=$((SECONDS - started))
    check "exit code" "$rc" "$RUN_RC"
    if ((rc == 0)); then
        check "standard error" "" "$RUN_ERR"
        check "standard output" "$MSG_1441"$'\n' "$RUN_OUT"
    else
        check_contains "reason" "$MSG_1464$reason" "$RUN_ERR"
        [[ "$reason" != "$LOCKED" && "$reason" != "$UNLOCK_DISMISSED" ]] &&
            check "no lock in the reason" "" "$(grep -o 'is locked' <<<"$RUN_ERR")"
    fi
    check "the service's log" "$expected_calls" "$(calls)"
    # Without a display a confirmation waits a few seconds, never the vault's whole bound.
    [[ "$answer" == silent && "$locked" == 0 ]] &&
        check "waited a few seconds ($elapsed s)" 1 "$((elapsed >= 1 && elapsed <= 10))"
    [[ "$locked" == 1 && -z "$display" ]] &&
        check "failed at once ($elapsed s)" 1 "$((elapsed <= 2))"
    fake_stop
done

case_name "a write refused that the service made all the same"
fake_start 0 refuse-written
orv prompted /u alice /p Pw-Hyg-Prompt-1
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}the Secret Service refused to store the default logon" "$RUN_ERR"
check_contains "what the keyring holds" "The system still has no default logon." "$RUN_ERR"
check "the item it made, taken back" "Delete" "$(calls)"
fake_stop

# At a display a prompt that gets no answer waits for the vault's bound; stopped with a signal,
# the run dismisses the prompt and ends by that signal.
for row in "0|TERM|143" "1|INT|130"; do
    IFS='|' read -r locked signal rc <<<"$row"
    case_name "locked=$locked display=:99 no answer, SIG$signal"
    fake_start "$locked" silent
    # A background job of a script ignores SIGINT; the run is given the default handling.
    command=$ORVLOGON
    DISPLAY=:99 ORVLOGON=env orv_bg "signal-$signal" --default-signal=INT "$command" \
        prompted /u alice /p Pw-Hyg-Prompt-1
    pid=$BG_PID
    wait_until 60 "the prompt to be shown" grep -q '^Prompt' "$log" || fail "no prompt was shown"
    kill -"$signal" "$pid"
    wait_pid 60 "the run stopped with SIG$signal" "$pid"
    check "exit status" "$rc" "$?"
    check "the service's log" "Prompt |Dismiss" "$(calls)"
    fake_stop
done

# A run that waits at its prompt holds the turn; stopped there (SIGSTOP), it keeps it past the
# bound of a second run, which then names it by the PID the bus tells as a run of orvlogon.
case_name "the turn held by another run of the command"
fake_start 0 silent
DISPLAY=:99 orv_bg holding prompted /u alice /p Pw-Hyg-Prompt-1
holding_pid=$BG_PID
on_exit "kill -CONT $holding_pid 2>/dev/null; stop_pid 10 'the run that holds the turn' $holding_pid"
wait_until 60 "the prompt to be shown" grep -q '^Prompt' "$log" ||
    fail "no prompt was shown; the run said: $(cat "$E2E_RUNS/holding.err")"
kill -STOP "$holding_pid"
owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.orvane.Security.DefaultLogon.Writer |
    sed -n 's/^ *uint32 //p')
check "the bus names the stopped run as the turn's owner" "$holding_pid" "$owner"
orv prompted /u bob /p Pw-Hyg-Prompt-2
check "exit code" 20 "$RUN_RC"
check_contains "the reason names the run" \
    "${MSG_1464}another run of orvlogon (PID $holding_pid) holds the Secret Service" "$RUN_ERR"
kill -CONT "$holding_pid"
stop_pid 10 "the run that held the turn" "$holding_pid"
fake_stop
E2E_SECRETS+=(Pw-Hyg-Prompt-1 Pw-Hyg-Prompt-2)

e2e_finish
