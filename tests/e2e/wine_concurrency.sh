#!/usr/bin/env bash
# The Windows build under Wine with many runs at once against Wine's Credential Manager, held to
# what vault_concurrency.sh holds the Linux build to:
#   1. 64 runs at once, each setting or clearing a system of its own: afterwards each system is as
#      its run left it.
#   2. Clear all racing sets, with ORV_WINE_LOAD=1 only: each system a set names holds exactly
#      that set's logon or nothing; a logon stored before the race is gone once a clear all
#      succeeded.
# Every run ends 0 (Wine's Credential Manager is the registry, which does not fail under load);
# another application's credential is untouched. The vault faults of the Linux tests (no bus, a
# locked or stopped service) have no counterpart that Wine can show.
#
# Case 2 is on request because Wine's CredEnumerate is not safe against a writer: it sizes its
# result in one pass over the credentials and fills it in a second, so a credential written in
# between is copied past the end of the block. The clear all then crashes or hangs now and then
# (about 1 run of this script in 18 here). Windows lists its credentials in one step.
#
#   tests/e2e/wine_concurrency.sh BUILD_WIN
set -u

# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
wine_test_start wine-load "wine_concurrency.sh BUILD_WIN" "$@"
orv_build_credcheck
prefix='Orvane/Security/'
# state SYSTEM: "user=U blob=HEX" of its credential, or "none".
state() {
    local got
    got=$(credcheck get "$prefix$1" | grep -v '^persist=' | tr '\n' ' ')
    echo "${got:-none}"
}

# finish NAME: waits for the run and checks that it ended 0 with nothing on standard error.
finish() {
    wine_orv_await "$1"
    rc=$?
    check_cmd "$1 ended 0" test "$rc" = 0
    check_cmd "$1 wrote no error" test ! -s "$work/$1.err"
}

credcheck put Other/App/load someone "Pw-Hyg-WineOther" >/dev/null
other_untouched() {
    check_cmd "$1: the other application's credential" \
        test "$(credcheck get Other/App/load | tr '\n' ' ')" = \
        "user=someone blob=$(hex Pw-Hyg-WineOther) persist=2 "
}

# 1. Distinct systems, half set and half cleared, all at once.
for i in $(seq 33 64); do wine_orv_run "$work/old.out" "$work/old.err" "PAR$i" /u "old$i" /p "Pw-Hyg-WOld-$i"; done
for i in $(seq 1 64); do
    if ((i <= 32)); then wine_orv_launch "par$i" "PAR$i" /u "user$i" /p "Pw-Hyg-WPar-$i"; else wine_orv_launch "par$i" "par$i" /c; fi
done
for i in $(seq 1 64); do
    finish "par$i"
    if ((i <= 32)); then
        check_cmd "PAR$i after its set" test "$(state "PAR$i")" = "user=USER$i blob=$(hex "Pw-Hyg-WPar-$i") "
    else
        check_cmd "PAR$i after its clear" test "$(state "PAR$i")" = none
    fi
done
other_untouched "64 runs at once"

# 2. Clear all racing sets.
if [ "${ORV_WINE_LOAD:-0}" = 1 ]; then
    wine_orv_run "$work/c.out" "$work/c.err" /c
    for i in $(seq 1 16); do
        wine_orv_run "$work/b.out" "$work/b.err" "BEFORE$i" /u before /p "Pw-Hyg-WBefore-$i"
    done
    for i in $(seq 1 32); do
        wine_orv_launch "race$i" "RACE$i" /u "user$i" /p "Pw-Hyg-WRace-$i"
        if ((i == 8 || i == 24)); then wine_orv_launch "clear-all$i" /c; fi
    done
    finish clear-all8
    finish clear-all24
    for i in $(seq 1 32); do
        finish "race$i"
        now=$(state "RACE$i")
        check_cmd "RACE$i holds its set's logon or nothing" \
            test "$now" = none -o "$now" = "user=USER$i blob=$(hex "Pw-Hyg-WRace-$i") "
    done
    for i in $(seq 1 16); do
        check_cmd "BEFORE$i after clear all" test "$(state "BEFORE$i")" = none
    done
    other_untouched "clear all racing sets"
fi

wine_orv_run "$work/c.out" "$work/c.err" /c
check_cmd "a quiet clear all afterwards leaves no default logon" \
    test "$(credcheck count "$prefix*")" = 0
other_untouched "after a quiet clear all"

# No run's output holds a password.
check_cmd "no password in any output" test -z "$(grep -l 'Pw-Hyg-' "$work"/*.out "$work"/*.err 2>/dev/null)"
assert_finish
