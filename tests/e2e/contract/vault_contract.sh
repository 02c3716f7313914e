#!/usr/bin/env bash
# What every vault must do for the command, written once: a table of cases run against one vault
# through a small adapter that says how to reach and look into it.
#
#   vault_contract.sh ADAPTER [--bound-ms MS] [--overlap-rounds N] [--subset short] [--only CASE]...
#                     [--fault F]
#   vault_contract.sh ADAPTER --self-test
#
# ADAPTER names tests/e2e/contract/adapter_ADAPTER.sh. Exit 0 when every case passed. A case the
# vault cannot keep is named by the adapter (adapter_cannot) and printed as
# "declared: CASE: REASON"; it is never left out in silence. --subset short runs set, read back
# and clear only (for the installed trees and packages); --overlap-rounds N sets how many rounds
# each case of runs at once has (races.sh; else the adapter's own count). --bound-ms MS is the
# build's bound of one vault operation: from 10 s on, no run has a reason to fail. --fault F wraps
# the adapter with an injected fault (see FAULTS below); --self-test runs the contract once per
# fault and passes when each one fails it.
#
# An adapter defines (tests/e2e/contract/adapter_defaults.sh has those that may be left out):
#   adapter_start, adapter_stop      the vault's private sandbox; stop is safe to call twice
#   adapter_run ARGS...              the command against the vault: its output and exit code
#   adapter_entries SYSTEM           what the vault's own tool sees of the command's entries for
#                                    SYSTEM: "USER<TAB>HEX-OF-PASSWORD" a line, sorted
#   adapter_read SYSTEM              the same, as the library's read (logonread --hex) gives it
#   adapter_put SYSTEM USER PASSWORD [GENERATION]
#                                    an entry of the command's form, written by the vault's tool
#   adapter_put_foreign NAME SECRET, adapter_foreign NAME
#                                    another program's entry, and its secret as the tool reads it
#   adapter_cannot                   "CASE<TAB>REASON" a line, for the cases it cannot keep;
#                                    "fault NAME<TAB>REASON" for a fault its vault cannot have,
#                                    which the self-test then names instead of injecting it
#   adapter_fault NAME               optional: a fault of the vault's own for the self-test
# and may define:
#   adapter_outside_generations      generations to write outside entries with, one a line
#   adapter_refuse_start, adapter_refuse_end, adapter_refused_system
#                                    make the vault refuse a set of that system, and let go
#   adapter_drop_foreign NAME        what the fault "clear-all-foreign" does to NAME
#   adapter_check_entries SYSTEM     checks of its own on SYSTEM's entries (pass/fail), after
#                                    every look into the vault
#   adapter_race_size CASE           "RUNS ROUNDS" of a case of runs at once (races.sh)
#   adapter_round_start CASE, adapter_round_end CASE RUNS ROUND
#                                    what it notes before and checks after each round
#   adapter_lost_run RC OUT ERR      succeeds for a run that the platform lost (never the
#                                    command's own end), which a race tolerates now and then
#   adapter_racing_may_fail          succeeds where the vault may fail a run that races a clear
# System names are upper-cased ASCII, so no adapter needs to know how another vault escapes them.
# A Linux vault's adapter may source linux_adapter_lib.sh for adapter_run, adapter_read and a
# sandbox that is stopped once.
set -u
# shellcheck source=../e2e_prelude.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e_prelude.sh"
export LC_ALL=C

usage="usage: vault_contract.sh ADAPTER [--bound-ms MS] [--overlap-rounds N] [--subset short] [--only CASE]... [--fault F] | ADAPTER --self-test"
adapter=${1:?$usage}
shift
overlap_rounds="" bound_ms=0 subset=full fault="" self_test=0 only=()
while (($#)); do
    case $1 in
        --overlap-rounds) overlap_rounds=$2; shift 2 ;;
        --bound-ms) bound_ms=$2; shift 2 ;;
        --subset) subset=$2; shift 2 ;;
        --only) only+=("$2"); shift 2 ;;
        --fault) fault=$2; shift 2 ;;
        --self-test) self_test=1; shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
[[ -f "$contract_dir/adapter_$adapter.sh" ]] || { echo "no adapter $adapter" >&2; exit 2; }

# The cases, in the order they run; the short subset for the installed trees and packages.
CASES=(set replace clear_one clear_all outside overlap overlap_clear overlap_clear_all concurrency
       refused)
SHORT=(set clear_one)
# FAULT|CASE THAT MUST CATCH IT
FAULTS=(
    "keeps-old|replace"
    "clear-all-foreign|clear_all"
    "success-after-refusal|refused"
    "refused-but-written|refused"
    "clear-spares-racing|overlap_clear"
)
strict=$((bound_ms >= 10000))

if ((self_test)); then
    # Each fault in a run of its own, so that its sandbox and its tally are its own; the same
    # case run without the fault first must pass (once for the faults it catches), so that the
    # fault is what fails it.
    contract_once() {
        bash "${BASH_SOURCE[0]}" "$adapter" --only "$@" --overlap-rounds 1 >"$log" 2>&1
    }
    log=$(mktemp "${TMPDIR:-/tmp}/orvlogon-fault.XXXXXX")
    on_exit "rm -f '$log'"
    declare -A clean
    for row in "${FAULTS[@]}"; do
        name=${row%%|*} case=${row#*|}
        rc=0
        [[ -n "${clean[$case]+set}" ]] || contract_once "$case" || rc=$?
        # No such vault here (its adapter says why): the self-test is skipped, as the contract is.
        if ((rc == 77)); then
            cat "$log"
            exit 77
        fi
        if ((rc != 0)); then
            fail "the case $case fails without a fault:"
            sed 's/^/    /' "$log"
            continue
        fi
        clean[$case]=1
        contract_once "$case" --fault "$name"
        rc=$?
        if ((rc == 77)) && grep -q "^declared: fault $name: " "$log"; then
            grep "^declared: fault $name: " "$log"
            pass
        elif ((rc == 1)) && grep -q '^FAIL' "$log"; then
            pass "fault $name: caught by the case $case"
        else
            fail "fault $name: the case $case did not catch it (exit $rc):"
            sed 's/^/    /' "$log"
        fi
    done
    assert_finish
    exit
fi

# shellcheck source=use_adapter.sh
. "$contract_dir/use_adapter.sh" "$adapter"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-contract.XXXXXX")
on_exit "rm -rf '$work'"
on_exit adapter_stop
SECRETS=()  # every password given to the command, for the scan of its output at the end
RUNS=0

# Remembers the passwords given with /p in ARGS, for the scan at the end.
remember_secrets() {
    local a prev=""
    for a in "$@"; do
        [[ "${prev,,}" == /p ]] && SECRETS+=("$a")
        prev=$a
    done
}

# run ARGS...: the command through the adapter; sets RC, OUT and ERR (console line ends made
# Unix ones: the texts are compared, not the platform's line ends).
run() {
    remember_secrets "$@"
    RUNS=$((RUNS + 1))
    adapter_run "$@" >"$work/run$RUNS.out" 2>"$work/run$RUNS.err" </dev/null
    RC=$?
    OUT=$(tr -d '\r' <"$work/run$RUNS.out")
    ERR=$(tr -d '\r' <"$work/run$RUNS.err")
}

# expect RC STDOUT STDERR: the last run's exit code and output.
expect() {
    check "exit code" "$1" "$RC"
    check "standard output" "$2" "$OUT"
    check "standard error" "$3" "$ERR"
}

line() { printf '%s\t%s' "$1" "$(hex "$2")"; }

# set_system ARGS...: the system a set names, upper-cased; fails when ARGS are not a set.
# set_user ARGS...: the user ID it names, upper-cased.
set_system() {
    [[ $# -ge 5 && "${1:0:1}" != / && " ${*,,} " == *" /u "* && " ${*,,} " == *" /p "* ]] || return 1
    printf '%s\n' "${1^^}"
}
set_user() {
    while (($# > 1)); do
        [[ "${1,,}" == /u ]] && { printf '%s\n' "${2^^}"; return 0; }
        shift
    done
    return 1
}

# holds SYSTEM EXPECTED: the vault's tool and the library's read both see EXPECTED for SYSTEM,
# and whatever else the adapter checks of the vault's entries for SYSTEM holds.
holds() {
    check "the vault's tool sees for $1" "$2" "$(adapter_entries "$1")"
    check "the library reads for $1" "$2" "$(adapter_read "$1")"
    adapter_check_entries "$1"
}

# Passwords with blanks, bytes above 127 (not all of them UTF-8) and shell-special characters;
# where the adapter declares "high_bytes" (the bytes cannot reach the command as they are), the
# same without the bytes above 127.
passwords() {
    PW1=$'Pw-Hyg-Ct-Fjord p\xe9 ss\xff w\xc3\xb6rd *$1'
    PW2='Pw-Hyg-Ct-second Secret-7342 "quoted"'
    PW3=$'Pw-Hyg-Ct-third \xe2\x82\xac sequence 9911'
    if [[ -n "${declared[high_bytes]+set}" ]]; then
        printf 'declared: high_bytes: %s\n' "${declared[high_bytes]}"
        PW1='Pw-Hyg-Ct-Fjord p ss w rd *$1 %1 ^&|<>'
        PW3='Pw-Hyg-Ct-third sequence 9911 \\" \'
    fi
}
FOREIGN=orvlogon-contract-other-program
FOREIGN_SECRET=Pw-Hyg-Ct-Other-4711

case_set() {
    run sys1 /u user1 /p "$PW1"
    expect 0 "$MSG_1441" ""
    holds SYS1 "$(line USER1 "$PW1")"
}

# Each row sets SYS1 again, the options in another order and spelling: the user ID, the
# password, the option before each. One entry per system, the last set wins.
case_replace() {
    local i users=(user2 User2 user1) pws=("$PW2" "$PW3" "$PW1") p=(/P /p /p) u=(/U /u /U)
    run sys1 /u user1 /p "$PW1"
    for i in 0 1 2; do
        run Sys1 "${p[i]}" "${pws[i]}" "${u[i]}" "${users[i]}"
        expect 0 "$MSG_1441" ""
        holds SYS1 "$(line "${users[i]^^}" "${pws[i]}")"
    done
}

# What follows the system name in a clear: whatever the user ID, other systems stay.
CLEAR_ROWS=("/c" "/C" "/u user1 /c" "/c /u someone" "/p Pw-Hyg-Ct-unused-58 /c")
case_clear_one() {
    local args
    for args in "${CLEAR_ROWS[@]}"; do
        run sys1 /u user1 /p "$PW1"
        run sys2 /u user2 /p "$PW2"
        # shellcheck disable=SC2086
        run sYs1 $args
        expect 0 "$MSG_1463" ""
        holds SYS1 ""
        holds SYS2 "$(line USER2 "$PW2")"
    done
    run ghost /c
    expect 0 "$MSG_1463" ""
}

case_clear_all() {
    adapter_put_foreign "$FOREIGN" "$FOREIGN_SECRET"
    run sys1 /u user1 /p "$PW1"
    run sys3 /u user3 /p "$PW3"
    run /c
    expect 0 "$MSG_1463" ""
    holds SYS1 ""
    holds SYS3 ""
    check_secret "another program's secret after clear all" "$FOREIGN_SECRET" "$(adapter_foreign "$FOREIGN")"
    run /c
    expect 0 "$MSG_1463" ""
}

# An entry of the command's form that another program wrote: the library reads it, and a set
# puts the new logon in its place.
case_outside() {
    local generation
    while IFS= read -r generation; do
        case_name "outside: an entry written by the vault's tool${generation:+, generation <$generation>}"
        adapter_put OUTSIDE OTHERUSER Pw-Hyg-Ct-Outside-31 ${generation:+"$generation"}
        holds OUTSIDE "$(line OTHERUSER Pw-Hyg-Ct-Outside-31)"
        run outside /u newuser /p Pw-Hyg-Ct-Outside-32
        expect 0 "$MSG_1441" ""
        holds OUTSIDE "$(line NEWUSER Pw-Hyg-Ct-Outside-32)"
        run outside /c
        expect 0 "$MSG_1463" ""
        holds OUTSIDE ""
    done < <(adapter_outside_generations)
    SECRETS+=(Pw-Hyg-Ct-Outside-31)
}

# shellcheck source=races.sh
. "$contract_dir/races.sh"

# A set the vault refuses is reported as a failure, and stores nothing.
case_refused() {
    local system
    system=$(adapter_refused_system)
    if ! adapter_refuse_start; then
        fail "the vault could not be made to refuse a set, and the adapter does not declare it"
        return
    fi
    run "$system" /u user9 /p Pw-Hyg-Ct-Refused-9
    adapter_refuse_end
    check "exit code" 20 "$RC"
    check "standard output" "" "$OUT"
    check_contains "standard error" "$MSG_1464" "$ERR"
    holds "${system^^}" ""
}

# The table: each case from an empty vault, unless the adapter declares that it cannot keep it.
declare -A declared
adapter_start || { echo "the vault's sandbox did not start" >&2; exit 1; }
while IFS=$'\t' read -r case reason; do
    [[ -n "$case" ]] && declared[$case]=$reason
done < <(adapter_cannot)
passwords

if [[ -n "$fault" ]]; then
    # A fault that the vault could not have (adapter_cannot names it "fault NAME").
    if [[ -n "${declared[fault $fault]+set}" ]]; then
        printf 'declared: fault %s: %s\n' "$fault" "${declared[fault $fault]}"
        exit 77
    fi
    # shellcheck source=faults.sh
    . "$contract_dir/faults.sh"
    inject_fault "$fault" || { echo "no fault $fault" >&2; exit 2; }
fi

chosen=("${CASES[@]}")
[[ $subset == short ]] && chosen=("${SHORT[@]}")
((${#only[@]})) && chosen=("${only[@]}")
for case in "${chosen[@]}"; do
    if [[ -n "${declared[$case]+set}" ]]; then
        printf 'declared: %s: %s\n' "$case" "${declared[$case]}"
        continue
    fi
    case_name "$case"
    run /c
    expect 0 "$MSG_1463" ""
    "case_$case"
    run /c
done

races_finish
case_name "no password in any output of the command"
for i in "${!SECRETS[@]}"; do
    check "password number $((i + 1)) in the output" "" "$(grep -rlF -e "${SECRETS[i]}" "$work")"
done
assert_finish
