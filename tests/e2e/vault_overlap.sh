#!/usr/bin/env bash
# Overlapping runs on the same systems, against one Secret Service.
#   1. 100 runs at once set one system, each with a user ID and a password of its own, 20 times.
#   2. Mixed rounds: sets of two systems, clears of each, and clear all, all at once.
# The rule after every round: a system that at least one run set (1441) and none cleared holds
# exactly one logon, whole (the user ID and the password of the same run), from a run that set
# it. A system that a run cleared is either cleared or holds one such whole logon. Every run ends
# 0, or 20 with its failure message; with a bound of 10 s or more per vault operation every run
# must succeed.
#
#   ORVLOGON=build/orvlogon vault_overlap.sh BOUND_MS [ROUNDS]
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

bound_ms=${1:?usage: vault_overlap.sh BOUND_MS [ROUNDS]}
rounds=${2:-20}
E2E_STRICT=$((bound_ms >= 10000))
runs=100

sandbox_start
looked_up=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-lookups.XXXXXX")
on_exit "rm -rf '$looked_up'"

# finish NAME FAILURE_MESSAGE: orv_finish; OK[NAME] is 1 when the run ended 0.
declare -A OK
finish() {
    orv_finish "$1" "$2"
    OK[$1]=$((RUN_RC == 0))
}

# held SYSTEM ROUND: what the vault holds for SYSTEM: "none", "several (N)", or "USER whole" when
# its one item holds the password that the run of that user ID gave in this round, else
# "USER mixed". Passwords stay out of what a failure prints.
held() {
    local items user index
    items=$(vault_items system "$1")
    if [[ -z "$items" ]]; then echo none; return; fi
    if (($(wc -l <<<"$items") > 1)); then echo "several ($(wc -l <<<"$items"))"; return; fi
    user=$(sed 's/.* user=\([^ ]*\) .*/\1/' <<<"$items")
    vault_secret "$looked_up/secret" xdg:schema "$ORV_SCHEMA" system "$1"
    index=${user#U}
    if [[ "$(cat "$looked_up/secret")" == "$(password "$1" "$2" "$index")" ]]; then
        echo "$user whole"
    else
        echo "$user mixed"
    fi
}
password() { printf 'Pw-Hyg-Ovl-%s-%s-%s' "$1" "$2" "$3"; }

# expect_rule SYSTEM ROUND SET_PREFIX CLEARED: checks the rule for SYSTEM after ROUND; the runs
# that set it are named SET_PREFIX<index> and used the user ID U<index>; CLEARED is 1 when a run
# that cleared it (or cleared all) succeeded.
expect_rule() {
    local system=$1 round=$2 prefix=$3 cleared=$4 now setters=0 name user
    for name in "${!OK[@]}"; do
        [[ $name == "$prefix"* && ${OK[$name]} == 1 ]] && setters=$((setters + 1))
    done
    now=$(held "$system" "$round")
    if [[ $now == none ]]; then
        if ((setters > 0 && !cleared)); then
            fail "$system after round $round: no logon, though $setters runs set it and none cleared it"
        else
            pass
        fi
        return
    fi
    if [[ $now != *" whole" ]]; then
        fail "$system after round $round: holds <$now>, not one whole logon"
        return
    fi
    user=${now% whole}
    if [[ ${OK[$prefix${user#U}]:-0} == 1 ]]; then
        pass
    else
        fail "$system after round $round: holds the logon of $user, whose run did not set it"
    fi
}

case_name "$runs overlapping sets of one system, $rounds rounds"
for ((round = 1; round <= rounds; round++)); do
    OK=()
    for ((i = 1; i <= runs; i++)); do
        orv_launch "one$i" ONE /u "u$i" /p "$(password ONE "$round" "$i")"
    done
    for ((i = 1; i <= runs; i++)); do finish "one$i" "$MSG_1464"; done
    expect_rule ONE "$round" one 0
done

case_name "mixed sets, clears and clear all"
for ((round = 1; round <= 5; round++)); do
    OK=()
    for ((i = 1; i <= 40; i++)); do
        orv_launch "a$i" MIXA /u "u$i" /p "$(password MIXA "$round" "$i")"
        orv_launch "b$i" MIXB /u "u$i" /p "$(password MIXB "$round" "$i")"
        if ((i % 8 == 0)); then orv_launch "clear-a$i" MIXA /c; fi
        if ((i % 20 == 0)); then orv_launch "clear-all$i" /c; fi
    done
    cleared_a=0 cleared_b=0
    for ((i = 1; i <= 40; i++)); do
        finish "a$i" "$MSG_1464"
        finish "b$i" "$MSG_1464"
        if ((i % 8 == 0)); then
            finish "clear-a$i" "$MSG_1465"
            ((OK[clear-a$i])) && cleared_a=1
        fi
        if ((i % 20 == 0)); then
            finish "clear-all$i" "$MSG_1465"
            ((OK[clear-all$i])) && cleared_a=1 cleared_b=1
        fi
    done
    expect_rule MIXA "$round" a "$cleared_a"
    expect_rule MIXB "$round" b "$cleared_b"
done

case_name "a quiet clear all afterwards"
orv /c
check "exit code" 0 "$RUN_RC"
check "default logons left" "" "$(vault_items)"

e2e_finish
