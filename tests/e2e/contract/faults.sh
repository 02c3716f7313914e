# Faults the contract's self-test injects (sourced by vault_contract.sh --fault NAME): each one
# wraps the adapter so that the command seems to do one thing wrong, and the contract must fail.
#
#   keeps-old              a set leaves the system's old entry behind (written back after it)
#   clear-all-foreign      a clear all also takes another program's entry
#   success-after-refusal  a set that failed reports success, exit 0
#   clear-spares-racing    a clear launched among racing sets of a system reports success, but
#                          leaves the entries the system held before they began (written back
#                          after them): only an interleaving shows it
#   refused-but-written    a set that the vault refused after it had made the entry (kwalletd
#                          does so now and then) leaves that entry behind: the new user ID with
#                          no password, as a run that trusts the refusal would
# An adapter whose vault has a fault of its own for NAME gives it with adapter_fault NAME.

# inject_fault NAME: wraps adapter_run; fails for a fault it does not know.
inject_fault() {
    adapter_fault "$1" && return 0
    eval "real_adapter_run() $(declare -f adapter_run | tail -n +2)"
    case $1 in
        keeps-old) adapter_run() { fault_keeps_old "$@"; } ;;
        clear-all-foreign) adapter_run() { fault_clear_all_foreign "$@"; } ;;
        success-after-refusal) adapter_run() { fault_success_after_refusal "$@"; } ;;
        clear-spares-racing)
            adapter_run() { fault_clear_spares_racing "$@"; }
            race_quiet() { adapter_entries "${1^^}" >"$work/fault.spared.${1^^}"; } ;;
        refused-but-written) fault_refused_but_written_wrap ;;
        *) return 1 ;;
    esac
}

fault_keeps_old() {
    local system old rc user blob
    system=$(set_system "$@") || { real_adapter_run "$@"; return; }
    old=$(adapter_entries "$system")
    real_adapter_run "$@"
    rc=$?
    while IFS=$'\t' read -r user blob; do
        [[ -n "$user" ]] && adapter_put "$system" "$user" "$(unhex "$blob")"
    done <<<"$old"
    return "$rc"
}

fault_clear_all_foreign() {
    real_adapter_run "$@"
    local rc=$?
    [[ $# -eq 1 && "${1,,}" == /c ]] && adapter_drop_foreign "$FOREIGN"
    return "$rc"
}

fault_success_after_refusal() {
    local rc=0
    real_adapter_run "$@" >"$work/fault.out" 2>"$work/fault.err" || rc=$?
    if ((rc == 20)); then
        printf '%s\n' "$MSG_1441"
        return 0
    fi
    cat "$work/fault.out"
    cat "$work/fault.err" >&2
    return "$rc"
}

# Another run of the contract's is at work (races.sh marks each with NAME.running; this run's own
# mark is one of them).
fault_others_running() {
    local marks=("$work"/*.running)
    [[ -e "${marks[0]}" ]] && ((${#marks[@]} > 1))
}

# A clear launched among racing runs of SYSTEM: the case noted the system's state before they
# began (race_quiet), and this run has its own mark. Whether another run is still at work when it
# starts is left to the machine's load, so it does not decide.
fault_racing_clear() {
    local marks=("$work"/*.running)
    [[ -e "$work/fault.spared.$1" && -e "${marks[0]}" ]]
}

fault_clear_spares_racing() {
    local system old rc user blob
    if [[ $# -ne 2 || "${2,,}" != /c || "${1:0:1}" == / ]] || ! fault_racing_clear "${1^^}"; then
        real_adapter_run "$@"
        return
    fi
    system=${1^^}
    # What the system held before the racing runs began, as the case noted it: the vault's own
    # tool may be slow enough (Wine) that a racing set is in by the time it answers.
    old=$(<"$work/fault.spared.$system")
    real_adapter_run "$@"
    rc=$?
    # What it spared shows once the racing sets are done: a set that ends later would replace it
    # in a vault that keeps one entry per system.
    local waited=0
    while fault_others_running && ((waited++ < 1200)); do sleep 0.1; done
    while IFS=$'\t' read -r user blob; do
        [[ -n "$user" ]] && adapter_put "$system" "$user" "$(unhex "$blob")"
    done <<<"$old"
    return "$rc"
}

# The entry of a refused set is there from the refusal on; it is written once the vault takes
# writes again (a locked keyring takes none), before the case looks.
FAULT_WRITTEN=()
fault_refused_but_written_wrap() {
    eval "real_adapter_refuse_start() $(declare -f adapter_refuse_start | tail -n +2)"
    eval "real_adapter_refuse_end() $(declare -f adapter_refuse_end | tail -n +2)"
    adapter_run() { fault_refused_but_written "$@"; }
    adapter_refuse_start() { FAULT_WRITTEN=(); real_adapter_refuse_start; }
    adapter_refuse_end() {
        local entry
        real_adapter_refuse_end
        for entry in "${FAULT_WRITTEN[@]}"; do
            adapter_put "${entry%%$'\t'*}" "${entry#*$'\t'}" ""
        done
        FAULT_WRITTEN=()
    }
}

fault_refused_but_written() {
    local system user rc=0
    real_adapter_run "$@" || rc=$?
    if ((rc == 20)) && system=$(set_system "$@") && user=$(set_user "$@"); then
        FAULT_WRITTEN+=("$system"$'\t'"$user")
    fi
    return "$rc"
}
