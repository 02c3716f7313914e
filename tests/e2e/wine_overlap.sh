#!/usr/bin/env bash
# The Windows build under Wine with overlapping runs on the same systems, held to the rule that
# vault_overlap.sh holds the Linux build to: a system that at least one run set and none cleared
# holds exactly one logon, whole (user ID and password of the same run), from a run that set it;
# a system that a run cleared is either cleared or holds one such whole logon. The Credential
# Manager keeps one credential per target and Windows writes a credential in one call; Wine's
# CredWrite writes the user name and the password in separate steps, so the rule holds there
# because the command takes the user's lock around every write.
#   1. 100 runs at once set one system, each with a user ID and a password of its own
#      (ORV_WINE_OVERLAP_ROUNDS times, default 3). Every run of the Windows tests.
#   2. With ORV_WINE_LOAD=1 only: mixed rounds of sets of two systems, clears of one and a clear
#      all, all at once. Under Wine a run then may fail with its message (a clear all lists the
#      credentials as Wine's registry has them at that moment; see wine_concurrency.sh).
#
#   tests/e2e/wine_overlap.sh BUILD_WIN
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start overlap "wine_overlap.sh BUILD_WIN" "$@"
rounds=${ORV_WINE_OVERLAP_ROUNDS:-3}
runs=100
orv_build_credcheck

prefix='Orvane/Security/'
password() { printf 'Pw-Hyg-WOvl-%s-%s-%s' "$1" "$2" "$3"; }

declare -A ok lost
lost_runs=0 all_runs=0
# lost_by_wine NAME RC: the run ended in a way the command never ends (its exit codes are 0 and
# 20): exit 1 with no output at all, as when a Wine client loses its server under a hundred
# programs at once, or Wine's loader failing its own check at exit. About one run in 4,000 here.
lost_by_wine() {
    { [ "$2" = 1 ] && [ ! -s "$work/$1.out" ] && [ ! -s "$work/$1.err" ]; } ||
        grep -q '^Inconsistency detected by ld.so' "$work/$1.err" 2>/dev/null
}
# finish NAME [RACING]: waits for the run, which ends 0 with nothing on standard error. With
# RACING, a run may also end 20 with its failure message: Wine's CredWrite and CredEnumerate
# fail with "Key deleted" (1018) when a clear removes a credential under them. A run that Wine
# lost is named, and may have set its logon or not; more than one in a hundred fails.
finish() {
    local rc text
    wine_orv_await "$1"
    rc=$?
    ok[$1]=0 lost[$1]=0
    all_runs=$((all_runs + 1))
    [ "$rc" = 0 ] && [ ! -s "$work/$1.err" ] && ok[$1]=1
    text=$(orv_unix_text "$work/$1.err")
    if lost_by_wine "$1" "$rc"; then
        lost[$1]=1 lost_runs=$((lost_runs + 1))
        echo "note: $1 was lost by Wine (exit $rc: $text)"
    elif [ "${2:-}" = racing ] && [ "$rc" = 20 ]; then
        check_cmd "$1 failed with its message" \
            test "${text#The default logon could not be }" != "$text" -a ! -s "$work/$1.out"
    else
        check_cmd "$1 ended 0 and wrote no error (it ended $rc: $text)" test "${ok[$1]}" = 1
    fi
}

# whose CREDENTIAL SYSTEM ROUND: which run's password the credential holds, by the run's user ID,
# so that a failure says it without showing the password.
whose() {
    local i
    for ((i = 1; i <= runs; i++)); do
        if [ "${1#* }" = "blob=$(hex "$(password "$2" "$3" "$i")") " ]; then
            echo "the password of U$i"
            return
        fi
    done
    echo "the password of no run"
}

# expect_rule SYSTEM ROUND SET_PREFIX CLEARED: the rule for SYSTEM after ROUND; the runs that set
# it are named SET_PREFIX<index> with the user ID U<index>; CLEARED is 1 when a clear succeeded.
expect_rule() {
    local system=$1 round=$2 set_prefix=$3 cleared=$4 got user index
    got=$(credcheck get "$prefix$system" | grep -v '^persist=' | tr '\n' ' ')
    if [ -z "$got" ]; then
        check_cmd "$system after round $round: cleared, as a clear ran" test "$cleared" = 1
        return
    fi
    user=$(sed -n 's/^user=\([^ ]*\) .*/\1/p' <<<"$got")
    index=${user#U}
    check_cmd "$system after round $round: the logon of $user is whole ($(whose "$got" "$system" "$round"))" \
        test "$got" = "user=$user blob=$(hex "$(password "$system" "$round" "$index")") "
    check_cmd "$system after round $round: the run that set $user's logon reported it set" \
        test "${ok[$set_prefix$index]:-0}" = 1 -o "${lost[$set_prefix$index]:-0}" = 1
    check_cmd "$system after round $round: one credential" \
        test "$(credcheck count "$prefix$system")" = 1
}

for ((round = 1; round <= rounds; round++)); do
    ok=()
    for ((i = 1; i <= runs; i++)); do
        wine_orv_launch "one$i" WONE /u "u$i" /p "$(password WONE "$round" "$i")"
    done
    for ((i = 1; i <= runs; i++)); do finish "one$i"; done
    expect_rule WONE "$round" one 0
done

mixed_rounds=0
[ "${ORV_WINE_LOAD:-0}" = 1 ] && mixed_rounds=2
for ((round = 1; round <= mixed_rounds; round++)); do
    ok=()
    for ((i = 1; i <= 40; i++)); do
        wine_orv_launch "a$i" WMIXA /u "u$i" /p "$(password WMIXA "$round" "$i")"
        wine_orv_launch "b$i" WMIXB /u "u$i" /p "$(password WMIXB "$round" "$i")"
        if ((i % 8 == 0)); then wine_orv_launch "clear-a$i" WMIXA /c; fi
        if ((i == 20)); then wine_orv_launch clear-all /c; fi
    done
    cleared_a=0 cleared_b=0
    for ((i = 1; i <= 40; i++)); do
        finish "a$i" racing
        finish "b$i" racing
        if ((i % 8 == 0)); then
            finish "clear-a$i"
            [ "${ok[clear-a$i]}" = 1 ] && cleared_a=1
        fi
    done
    if [ -n "${orv_pids[clear-all]:-}" ]; then
        finish clear-all racing
        [ "${ok[clear-all]}" = 1 ] && cleared_a=1 cleared_b=1
    fi
    expect_rule WMIXA "$round" a "$cleared_a"
    expect_rule WMIXB "$round" b "$cleared_b"
done

check_cmd "at most one run in a hundred lost by Wine ($lost_runs of $all_runs)" \
    test $((lost_runs * 100)) -le "$all_runs"

wine_orv_run "$work/c.out" "$work/c.err" /c
check_cmd "a quiet clear all afterwards leaves no default logon" \
    test "$(credcheck count "$prefix*")" = 0

# No run's output holds a password.
check_cmd "no password in any output" test -z "$(grep -l 'Pw-Hyg-' "$work"/*.out "$work"/*.err 2>/dev/null)"
assert_finish
