#!/usr/bin/env bash
# Ctrl-C at the console, swept over the time of a clear all of many logons, under Wine. After
# every run the Credential Manager holds all of them or none: all when the event ended the run
# before its first removal (and then it showed nothing), none when it came later, and then the
# run showed its outcome (1463), and, when the event came during the change, message 1469 naming
# it before it ended as the console ends a run (exit code STATUS_CONTROL_C_EXIT, 0xC000013A, whose
# low byte 58 is what Wine gives the shell). A run ended half-way, or without a message after it
# changed the vault, fails. The sweep must land within a change at least once, or it proved
# nothing. Wine's console passes Ctrl-C on only (GenerateConsoleCtrlEvent refuses Ctrl-Break),
# and Wine's own handler ends a process by it with exit code 0, not 58.
#
#   tests/e2e/wine_signals.sh BUILD_WIN
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start signals "wine_signals.sh BUILD_WIN" "$@"
orv_build_credcheck
prefix='Orvane/Security/SIGSWEEP'
# Enough logons that their removal takes a good part of the run.
logons=600
mc=$root/core/orvcomsg.mc
# The text of message N as orvcomsg.mc has it, "%1" given as INSERT.
mc_text() {
    awk -v id="$1" -v insert="${2:-}" '
        /^MessageId=/ { sub(/^MessageId=[ \t]*/, ""); current = $0 + 0; next }
        /^Language=/ && current == id { inText = 1; n = 0; next }
        inText && $0 == "." { exit }
        inText { sub(/%1/, insert); if (n++) printf "\n"; printf "%s", $0 }' "$mc"
}
exe='C:\Program Files\Orvane\orvlogon.exe'
controlExit=58
fill() { credcheck fill "$prefix" "$logons" SOMEONE Pw-Hyg-Ctrl >/dev/null; }
held() { credcheck count "$prefix*"; }

case_name "the logons before the sweep"
fill
check "logons written" "$logons" "$(held)"

# How long a clear all of them takes here, its start-up included. Started by credcheck the run
# takes longer (half as long again, as measured): the sweep covers twice the time.
started=$(now_ms)
wine_orv_run "$work/out" "$work/err" /c
check "a clear all before the sweep" 0 "$?"
span=$(($(now_ms) - started))
steps=20
step=$((span * 2 / steps + 1))

case_name "Ctrl-C swept over a clear all"
within=0 before=0 after=0 no_console=0
# Sweeps again, half a step on, until one run landed within the change (at most 3 sweeps).
for ((k = 0; k <= steps * 3 && (within == 0 || k % (steps + 1) != 0); k++)); do
    fill
    delay=$(((k % (steps + 1)) * step + (k / (steps + 1) % 2) * step / 2))
    (cd "$WINEPREFIX/drive_c" &&
        wine "$credcheck_exe" ctrlc "$delay" "\"$exe\" /c" >"$work/out" 2>"$work/err")
    rc=$?
    out=$(orv_unix_text "$work/out") err=$(orv_unix_text "$work/err")
    # Wine now and then cannot make the console that credcheck sends the event to (three Wine
    # servers at once on a small machine): the command did not run, so the step is taken again.
    if [ "$rc" = 2 ] && [[ "$err" == "credcheck: AllocConsole failed"* ]] && ((no_console++ < 5)); then
        echo "note: $err; the step is taken again"
        k=$((k - 1))
        continue
    fi
    if [ "$rc" = 3 ]; then
        fail "Ctrl-C could not be sent: $err"
        break
    fi
    left=$(held)
    what="Ctrl-C after $delay ms (exit $rc, $left logons left)"
    if [ -z "$out$err" ] && { [ "$rc" = "$controlExit" ] || [ "$rc" = 0 ]; }; then
        before=$((before + 1))
        check "$what, with no message: every logon from before" "$logons" "$left"
    elif [ "$rc" = 0 ]; then
        after=$((after + 1))
        check "$what: the confirmation" "$(mc_text 1463)" "$out"
        check "$what: nothing on stderr" "" "$err"
        check "$what: none left" 0 "$left"
    elif [ "$rc" = "$controlExit" ]; then
        within=$((within + 1))
        check "$what: the confirmation" "$(mc_text 1463)" "$out"
        check "$what: the event named after it" "$(mc_text 1469 Ctrl-C)" "$err"
        check "$what: none left" 0 "$left"
    else
        fail "$what: ended neither by the event nor with 0: $out $err"
    fi
done
echo "Ctrl-C: $before ended before the change, $within within it, $after after it (steps of $step ms)"
check "Ctrl-C landed within a change at least once" 1 "$((within > 0))"
assert_finish
