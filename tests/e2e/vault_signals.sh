#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP swept over the time of a set that changes the user ID (a write, then
# the removal of the old logon), against one vault. After every run the system holds exactly one
# logon, whole: the one from before when the signal ended the run before it wrote, the new one or
# the one from before (as its message says) when the signal came during the change. A run that
# changed the vault always showed its outcome, and then the signal's name (1469) when it came
# during the change; a run that the signal ended ended by that signal, so that a shell loop
# stops on it. The sweep must land within a change at least once per signal, or it proved
# nothing: it sweeps again until it does, a few times at most.
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread vault_signals.sh ADAPTER
#   (ADAPTER: gnome_keyring or password_store, as for vault_contract.sh)
# shellcheck source=e2e_prelude.sh
. "$(dirname "$0")/e2e_prelude.sh"
adapter=${1:?usage: vault_signals.sh ADAPTER}
# shellcheck source=contract/use_adapter.sh
. "$contract_dir/use_adapter.sh" "$adapter"
need_tools coreutils env sleep od || exit 1
adapter_start || { echo "the sandbox of $adapter did not start"; exit 1; }
on_exit adapter_stop
runs=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-signals.XXXXXX")
on_exit "rm -rf '$runs'"

system=SIGSWEEP

# launch USER PASSWORD: starts a set of the system with SIGINT, SIGTERM and SIGHUP at their
# defaults (a background job of a script would ignore SIGINT); sets PID. Returns once the command
# runs: a signal that came before, while the forked shell still held this script's traps, would
# run its exit hooks there and tear the sandbox down.
orvlogon_exe=$(readlink -f "$ORVLOGON")
launch() {
    env --default-signal=INT,TERM,HUP "$ORVLOGON" "$system" /u "$1" /p "$2" \
        >"$runs/out" 2>"$runs/err" </dev/null &
    PID=$!
    while [[ "$(readlink "/proc/$PID/exe" 2>/dev/null)" != "$orvlogon_exe" ]] && ! pid_gone "$PID"; do
        :
    done
}

case_name "a set before the sweep"
adapter_run "$system" /u old /p Pw-Hyg-Sig-Old >/dev/null 2>&1
check "the set before the sweep" 0 "$?"
held=$(printf 'OLD\t%s' "$(hex Pw-Hyg-Sig-Old)")
check "the logon before the sweep" "$held" "$(adapter_entries "$system")"

# How long a whole set takes here: the sweep covers it and a little after.
started=$(now_ms)
adapter_run "$system" /u old /p Pw-Hyg-Sig-Old >/dev/null 2>&1
span=$(($(now_ms) - started))
steps=30
step=$(((span * 5 / 4) / steps + 1))

n=0
for signal in TERM INT HUP; do
    case_name "SIG$signal swept over a set"
    number=$(kill -l "$signal")
    within=0 before=0 after=0
    # Sweeps again, half a step on, until one run landed within the change (at most 6 sweeps).
    for ((k = 0; k <= steps * 6 && (within == 0 || k % (steps + 1) != 0); k++)); do
        n=$((n + 1))
        user=NEW$n password=Pw-Hyg-Sig-$n
        new=$(printf '%s\t%s' "$user" "$(hex "$password")")
        launch "$user" "$password"
        sweep=$((k / (steps + 1)))
        delay=$(((k % (steps + 1)) * step + (sweep % 2) * step / 2))
        sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
        kill -s "$signal" "$PID" 2>/dev/null
        wait "$PID"
        rc=$?
        out=$(cat "$runs/out") err=$(cat "$runs/err")
        now=$(adapter_entries "$system")
        what="SIG$signal after $delay ms (exit $rc)"
        if ((rc == 0)); then
            after=$((after + 1))
            check "$what: the set's confirmation" "$MSG_1441" "$out"
            check "$what: the logon" "$new" "$now"
        elif ((rc == 128 + number)) && [[ -z "$out$err" ]]; then
            before=$((before + 1))
            check "$what, with no message: the logon from before" "$held" "$now"
        elif ((rc == 128 + number)); then
            # Named when it came during the change; one that came once the outcome was shown
            # and the store was going ends the run with that outcome alone.
            if [[ "$err" == *"$(MSG_1469 "SIG$signal")"* ]]; then
                within=$((within + 1))
            else
                after=$((after + 1))
                check "$what: the outcome alone, the signal after it" "" \
                    "${err//$MSG_1464*/}"
            fi
            if [[ "$out" == "$MSG_1441" ]]; then
                check "$what: the logon after a confirmed set" "$new" "$now"
            else
                check_contains "$what: a failed set's message" "$MSG_1464" "$err"
                [[ "$now" == "$new" || "$now" == "$held" ]]
                check "$what: one whole logon, new or from before, after a failed set: <$now>" 0 "$?"
            fi
        else
            fail "$what: ended neither by the signal nor with 0: $out $err"
        fi
        [[ -n "$now" ]] && held=$now
    done
    echo "SIG$signal: $before ended before the change, $within within it, $after after it (steps of $step ms)"
    check "SIG$signal landed within a change at least once" 1 "$((within > 0))"
done

assert_finish
