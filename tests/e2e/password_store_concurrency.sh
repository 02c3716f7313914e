#!/usr/bin/env bash
# Many runs of the command at once on one password store, kept in git as `command pass git init` makes it.
#   1. 64 runs at once on one system, each setting it under a user ID of its own: afterwards the
#      system has exactly one entry, and it is one run's whole logon (that run's user ID with that
#      run's password).
#   2. 64 runs at once, each setting or clearing a system of its own: afterwards each system is as
#      its run left it.
#   3. Clear all racing sets: each system a set names holds that set's logon or nothing, and what
#      was stored before the race is gone.
# Every run ends 0: runs on one store take turns, and none of them waits long. Each change is one
# commit, and nothing is left uncommitted.
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread password_store_concurrency.sh BOUND_MS
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"
bound_ms=${1:?usage: password_store_concurrency.sh BOUND_MS}
# A build with a short bound (sanitizers on a small machine) may see a run give up waiting for
# its turn; it must then say so, and the store must still be whole.
E2E_STRICT=$((bound_ms >= 10000))

gpg_sandbox_start
command pass git init >/dev/null 2>&1
commits() { command pass git rev-list --count HEAD; }

case_name "64 runs at once on one system, each with a user ID of its own"
before=$(commits)
succeeded=0
for i in $(seq 1 64); do orv_launch "same$i" shared /u "u$i" /p "Pw-Hyg-Same-$i"; done
for i in $(seq 1 64); do
    orv_finish "same$i" "$MSG_1464"
    ((RUN_RC == 0)) && succeeded=$((succeeded + 1))
done
entries=$(store_entries)
check "entries of the system" 1 "$(grep -c . <<<"$entries")"
user=${entries##*/U}
check "the entry is one run's whole logon" same "$(store_secret "$entries" "Pw-Hyg-Same-$user")"
check "the read" "U$user same" "$(logon_read shared "Pw-Hyg-Same-$user")"
check "one commit per set" "$succeeded" "$(($(commits) - before))"
check "nothing uncommitted" "" "$(command pass git status --porcelain)"
check "no temporary file left" "" "$(find "$STORE" -name '.orvlogon-*')"
orv /c

case_name "64 runs at once, each on a system of its own"
for i in $(seq 33 64); do orv "PAR$i" /u "old$i" /p "Pw-Hyg-Old-$i"; done
for i in $(seq 1 64); do
    if ((i <= 32)); then orv_launch "par$i" "PAR$i" /u "user$i" /p "Pw-Hyg-Par-$i"; else orv_launch "par$i" "par$i" /c; fi
done
for i in $(seq 1 64); do
    if ((i <= 32)); then
        orv_finish "par$i" "$MSG_1464"
        if ((RUN_RC == 0)); then
            check "PAR$i after its set" "orvane/PAR$i/USER$i same" \
                "$(store_entries | grep -x "orvane/PAR$i/.*") $(store_secret "orvane/PAR$i/USER$i" "Pw-Hyg-Par-$i")"
        fi
    else
        orv_finish "par$i" "$MSG_1465"
        ((RUN_RC == 0)) && check "PAR$i after its clear" "" "$(store_entries | grep -x "orvane/PAR$i/.*")"
    fi
done
check "nothing uncommitted" "" "$(command pass git status --porcelain)"

case_name "clear all racing sets"
orv_race_clear_all
for i in $(seq 1 32); do
    orv_finish "race$i" "$MSG_1464"
    now=$(store_entries | grep -x "orvane/RACE$i/.*")
    if [[ -n "$now" ]]; then
        check "RACE$i holds its set's logon" "orvane/RACE$i/USER$i same" "$now $(store_secret "$now" "Pw-Hyg-Race-$i")"
    else
        pass
    fi
done
if ((E2E_CLEARED_ALL)); then
    check "what was stored before the race" "" "$(store_entries | grep BEFORE)"
fi
check "nothing uncommitted" "" "$(command pass git status --porcelain)"

e2e_finish
