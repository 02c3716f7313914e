#!/usr/bin/env bash
# The user's lock on the command's credentials, under Wine: a set, a clear and a clear all take it
# first. A lock whose holder ended without releasing it counts as taken; one that another run
# holds is waited for within the vault's bound, and then the command fails, stores nothing and
# says why. The lock is taken from outside by credcheck (hold, abandon).
#
#   tests/e2e/wine_lock.sh BUILD_WIN BOUND_MS
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
usage="wine_lock.sh BUILD_WIN BOUND_MS"
[ -n "${2:-}" ] || { echo "usage: $usage" >&2; exit 2; }
bound_s=$(($2 / 1000))
wine_test_start lock "$usage" "$1"
orv_build_credcheck
prefix='Orvane/Security/'
state() { credcheck get "$prefix$1" | grep -v '^persist=' | tr '\n' ' '; }
exe_windows='C:\Program Files\Orvane\orvlogon.exe'

case_name "a lock left by a holder that ended counts as taken"
(cd "$WINEPREFIX/drive_c" &&
    wine "$credcheck_exe" abandon "\"$exe_windows\" locksys /u abandoned /p Pw-Hyg-Lock-1" \
        >"$work/abandon.out" 2>"$work/abandon.err")
check "exit code" 0 "$?"
check "standard output" "$MSG_1441" "$(orv_unix_text "$work/abandon.out")"
check "standard error" "" "$(orv_unix_text "$work/abandon.err")"
check "the credential" "user=ABANDONED blob=$(hex Pw-Hyg-Lock-1) " "$(state LOCKSYS)"

# Held for two waits and some: the set and the clear all below each wait out the bound.
hold_s=$((2 * bound_s + 30))
(cd "$WINEPREFIX/drive_c" && wine "$credcheck_exe" hold "$hold_s" >"$work/hold.out" 2>&1) &
holder=$!
on_exit "kill $holder 2>/dev/null"
wait_until 120 "credcheck to hold the lock" grep -q held "$work/hold.out" ||
    fail "credcheck did not take the lock: $(cat "$work/hold.out")"

# The holder here is no run of the command: the reason does not say that it is one.
busy="another process (a run of this command, or any program that holds its lock) held the lock on the user's credentials for longer than $bound_s seconds; nothing was changed, try again."
# what | message | arguments
for row in "set|$MSG_1464|locksys /u waited /p Pw-Hyg-Lock-2" "clear all|$MSG_1465|/c"; do
    IFS='|' read -r what message argline <<<"$row"
    read -r -a args <<<"$argline"
    case_name "a $what while another process holds the lock"
    started=$SECONDS
    wine_orv_run "$work/busy.out" "$work/busy.err" "${args[@]}"
    rc=$? waited=$((SECONDS - started))
    check "exit code" 20 "$rc"
    check "standard output" "" "$(orv_unix_text "$work/busy.out")"
    check "standard error" "$message$busy" "$(orv_unix_text "$work/busy.err")"
    check_cmd "waited the bound of $bound_s s, and not much more ($waited s)" \
        test "$waited" -ge $((bound_s - 1)) -a "$waited" -le $((bound_s + 20))
    check "the credential is as it was" "user=ABANDONED blob=$(hex Pw-Hyg-Lock-1) " "$(state LOCKSYS)"
done

case_name "once the lock is let go, a set goes through"
wait_pid $((hold_s + 60)) "credcheck to let the lock go" "$holder"
check "credcheck's exit code" 0 "$?"
wine_orv_run "$work/set.out" "$work/set.err" locksys /u after /p Pw-Hyg-Lock-3
check "exit code" 0 "$?"
check "the credential" "user=AFTER blob=$(hex Pw-Hyg-Lock-3) " "$(state LOCKSYS)"
wine_orv_run "$work/c.out" "$work/c.err" /c

check_cmd "no password in any output" test -z "$(grep -l 'Pw-Hyg-' "$work"/*.out "$work"/*.err 2>/dev/null)"
assert_finish
