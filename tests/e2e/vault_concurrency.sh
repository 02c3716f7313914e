#!/usr/bin/env bash
# Many runs of the command at once against one Secret Service.
#   1. 64 runs at once, each setting or clearing a system of its own: afterwards each system is as
#      its run left it.
#   2. Clear all racing sets: no order between them is promised, so only what must hold whatever
#      the order is checked. Each system a set names holds exactly that set's logon or nothing; a
#      logon stored before the race is gone once a clear all succeeded; nothing is left half made.
# In both: every run ends 0, or 20 with its failure message; no run crashes; the secret of
# another application is untouched. With a bound of 10 s or more per vault operation (the
# shipped build has 25 s), every run must succeed: 64 clients are no reason for a vault to fail.
# A build with a short bound, under sanitizers on a small machine, may see some runs fail with
# their message instead; they are then held only to the invariants.
#
#   ORVLOGON=build/orvlogon vault_concurrency.sh BOUND_MS
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

bound_ms=${1:?usage: vault_concurrency.sh BOUND_MS}
E2E_STRICT=$((bound_ms >= 10000))

sandbox_start
# What the vault gives back is read here, apart from the runs' output that is scanned for
# passwords at the end.
looked_up=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-lookups.XXXXXX")
on_exit "rm -rf '$looked_up'"

other_secret=Pw-Hyg-OtherApplication
printf '%s' "$other_secret" | secret-tool store --label="Another application" \
    application orvlogon-test-other kind token
expect_other_untouched() {
    vault_secret "$looked_up/other" application orvlogon-test-other kind token
    local now=changed
    [[ "$(cat "$looked_up/other")" == "$other_secret" ]] && now=unchanged
    check "the other application's secret" unchanged "$now"
}

# state SYSTEM PASSWORD: "USER as-set" when the system's one item holds PASSWORD, "USER other"
# when it holds another, "none", or "several". Passwords stay out of what a failure prints.
state() {
    local items user
    items=$(vault_items system "$1" | wc -l)
    if ((items == 0)); then echo none; return; fi
    if ((items > 1)); then echo several; return; fi
    vault_secret "$looked_up/secret" xdg:schema "$ORV_SCHEMA" system "$1"
    user=$(vault_items system "$1" | sed 's/.* user=\([^ ]*\) .*/\1/')
    if [[ "$(cat "$looked_up/secret")" == "$2" ]]; then echo "$user as-set"; else echo "$user other"; fi
}

case_name "64 runs at once, each on a system of its own"
for i in $(seq 33 64); do orv "PAR$i" /u "old$i" /p "Pw-Hyg-Old-$i"; done
for i in $(seq 1 64); do
    if ((i <= 32)); then
        orv_launch "par$i" "PAR$i" /u "user$i" /p "Pw-Hyg-Par-$i"
    else
        orv_launch "par$i" "par$i" /c
    fi
done
for i in $(seq 1 64); do
    if ((i <= 32)); then
        orv_finish "par$i" "$MSG_1464"
        # A set that failed may or may not have reached the vault; one that succeeded has.
        if ((RUN_RC == 0)); then
            check "PAR$i after its set" "USER$i as-set" "$(state "PAR$i" "Pw-Hyg-Par-$i")"
        fi
    else
        orv_finish "par$i" "$MSG_1465"
        if ((RUN_RC == 0)); then check "PAR$i after its clear" none "$(state "PAR$i" -)"; fi
    fi
done
expect_other_untouched

case_name "clear all racing sets"
orv_race_clear_all
for i in $(seq 1 32); do
    orv_finish "race$i" "$MSG_1464"
    now=$(state "RACE$i" "Pw-Hyg-Race-$i")
    if [[ "$now" != none && "$now" != "USER$i as-set" ]]; then
        fail "RACE$i holds <$now>: neither nothing nor its set's logon"
    else
        pass
    fi
    if ((RUN_RC == 0 && E2E_CLEARED_ALL == 0)); then
        check "RACE$i without a clear all" "USER$i as-set" "$now"
    fi
done
if ((E2E_CLEARED_ALL)); then
    for i in $(seq 1 16); do check "BEFORE$i after clear all" none "$(state "BEFORE$i" -)"; done
fi
expect_other_untouched

case_name "a quiet clear all afterwards"
orv /c
check "exit code" 0 "$RUN_RC"
check "default logons left" "" "$(vault_items)"
expect_other_untouched

e2e_finish
