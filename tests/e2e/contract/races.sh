# The contract's cases of runs at once (sourced by vault_contract.sh): sets of one system by
# different users, clears racing them, clear all racing sets of two systems, and many runs each on
# a system of its own. The rule they are held to is the README's, for every vault:
# - every run ends 0 with its message, or 20 with its failure message (with a bound of 10 s or
#   more per vault operation, --bound-ms, every run must succeed where the adapter does not
#   declare that its vault may fail a run that races a clear);
# - afterwards a system holds nothing or one whole logon (the user ID and the password of one
#   run) of a run that reported it set; nothing only when a clear of it succeeded or no set did;
# - a clear that reported success leaves no logon of a set that had ended before the clear
#   started: whatever is left came from a set that was still at work when the clear began.
# Each run's start and end are taken just outside it, so that "ended before" is never claimed of
# two runs that overlapped.
#
# An adapter gives the size of each case with adapter_race_size CASE ("RUNS ROUNDS"); the
# contract's --overlap-rounds N, where given, sets the rounds of every case to N. Around each
# round it may note and check what is its vault's own (adapter_round_start, adapter_round_end).

declare -A RACE_PID VERDICT
RACE_LOST=0 RACE_ENDED=0

# The password of set I of SYSTEM in ROUND; the user ID is U<I>.
race_password() { printf 'Pw-Hyg-Ct-Race-%s-%s-%s' "$1" "$2" "$3"; }

# Another program's entry, written only where it is not there already: KeePassXC asks its user
# before a client replaces an item that another one made.
foreign_in_place() {
    [[ "$(adapter_foreign "$FOREIGN" 2>/dev/null)" == "$FOREIGN_SECRET" ]] ||
        adapter_put_foreign "$FOREIGN" "$FOREIGN_SECRET"
}

# race_quiet SYSTEM: called where no run of SYSTEM is at work, just before racing runs of it
# start; the self-test's faults may note the vault's state there.
race_quiet() { :; }

# race_size CASE: sets RACE_RUNS and RACE_ROUNDS.
race_size() {
    read -r RACE_RUNS RACE_ROUNDS < <(adapter_race_size "$1")
    [[ -n "$overlap_rounds" ]] && RACE_ROUNDS=$overlap_rounds
    return 0
}

# launch NAME ARGS...: the command through the adapter in the background, its output in
# $work/NAME.out and .err, the time just before it started in NAME.t0, just after it ended in
# NAME.t1 (nanoseconds), and NAME.running while it runs.
launch() {
    local name=$1
    shift
    remember_secrets "$@"
    (
        : >"$work/$name.running"
        date +%s%N >"$work/$name.t0"
        adapter_run "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
        rc=$?
        date +%s%N >"$work/$name.t1"
        rm -f "$work/$name.running"
        exit "$rc"
    ) &
    RACE_PID[$name]=$!
}

# await NAME KIND [MAY_FAIL]: waits for the run NAME, a set or a clear (KIND); sets VERDICT[NAME]:
# ok (it ended 0 with its message), failed (20, with its failure message), lost (the adapter says
# the platform lost the run, which may or may not have changed the vault). Anything else fails
# the case; so does a failure where the bound is long, unless MAY_FAIL is 1.
await() {
    local name=$1 kind=$2 may_fail=${3:-0} done_message fail_message rc out err
    case $kind in
        set) done_message=$MSG_1441 fail_message=$MSG_1464 ;;
        clear) done_message=$MSG_1463 fail_message=$MSG_1465 ;;
    esac
    wait_pid "${ORV_E2E_RUN_S:-300}" "the run $name" "${RACE_PID[$name]}"
    rc=$?
    unset "RACE_PID[$name]"
    RACE_ENDED=$((RACE_ENDED + 1))
    out=$(tr -d '\r' <"$work/$name.out")
    err=$(tr -d '\r' <"$work/$name.err")
    if ((rc == 0)) && [[ "$out" == "$done_message" && -z "$err" ]]; then
        VERDICT[$name]=ok
    elif ((rc == 20)) && [[ -z "$out" && "$err" == "$fail_message"* ]]; then
        VERDICT[$name]=failed
        ((strict && !may_fail)) && fail "$name failed although the bound is long: <$err>"
    elif adapter_lost_run "$rc" "$work/$name.out" "$work/$name.err"; then
        VERDICT[$name]=lost
        RACE_LOST=$((RACE_LOST + 1))
        echo "note: $name was lost by the platform (exit $rc: $err)"
    else
        VERDICT[$name]=bad
        fail "$name ended $rc: <$out> <$err>"
    fi
}

# settled SYSTEM ROUND RUNS CLEAR...: holds SYSTEM, after ROUND, to the rule above; its sets were
# SYSTEM-ROUND-1 to SYSTEM-ROUND-RUNS, CLEAR... are the runs that cleared it (or all).
settled() {
    local system=$1 round=$2 runs=$3 held user i setters=0 cleared=0 clear
    shift 3
    held=$(adapter_entries "$system")
    check "$system after round $round: the library reads what the vault's tool sees" \
        "$held" "$(adapter_read "$system")"
    adapter_check_entries "$system"
    for ((i = 1; i <= runs; i++)); do
        [[ "${VERDICT[$system-$round-$i]:-}" == ok ]] && setters=$((setters + 1))
    done
    for clear in "$@"; do [[ "${VERDICT[$clear]}" == ok ]] && cleared=1; done
    if [[ -z "$held" ]]; then
        if ((setters > 0 && !cleared)); then
            fail "$system after round $round: nothing, though $setters sets reported it set and no clear succeeded"
        else
            pass
        fi
        return
    fi
    if [[ "$held" == *$'\n'* ]]; then
        fail "$system after round $round: $(grep -c . <<<"$held") entries, not one"
        return
    fi
    user=${held%%$'\t'*}
    i=${user#U}
    if ! [[ "$i" =~ ^[1-9][0-9]*$ ]] || ((i > runs)) ||
        [[ "$held" != "$(line "$user" "$(race_password "$system" "$round" "$i")")" ]]; then
        fail "$system after round $round: the entry of <$user> is not the whole logon of one run"
        return
    fi
    case ${VERDICT[$system-$round-$i]} in
        ok | lost) ;;
        *) fail "$system after round $round: the logon of $user, whose run did not report it set"
           return ;;
    esac
    for clear in "$@"; do
        [[ "${VERDICT[$clear]}" == ok ]] || continue
        if (($(<"$work/$system-$round-$i.t1") < $(<"$work/$clear.t0"))); then
            fail "$system after round $round: $clear reported it cleared, yet it holds the logon of $user, whose set had ended before that clear started"
            return
        fi
    done
    pass
}

# launch_sets SYSTEM ROUND FROM TO: launches sets FROM to TO of SYSTEM (upper case) in ROUND,
# set I as the run SYSTEM-ROUND-I by the user ID u<I> with race_password; the command is given
# the system's name in lower case.
launch_sets() {
    local system=$1 round=$2 i
    for ((i = $3; i <= $4; i++)); do
        launch "$system-$round-$i" "${system,,}" /u "u$i" /p "$(race_password "$system" "$round" "$i")"
    done
}

# await_sets SYSTEM ROUND FROM TO [MAY_FAIL]: awaits those sets, as await does.
await_sets() {
    local system=$1 round=$2 i
    for ((i = $3; i <= $4; i++)); do await "$system-$round-$i" set "${5:-0}"; done
}

# Sets of one system at once, each by a user ID of its own.
case_overlap() {
    local round
    race_size overlap
    for ((round = 1; round <= RACE_ROUNDS; round++)); do
        case_name "overlap: round $round of $RACE_RUNS sets at once"
        adapter_round_start overlap
        launch_sets OVERLAP "$round" 1 "$RACE_RUNS"
        await_sets OVERLAP "$round" 1 "$RACE_RUNS"
        settled OVERLAP "$round" "$RACE_RUNS"
        adapter_round_end overlap "$RACE_RUNS" "$round"
    done
    run overlap /c
}

# A clear of a system racing sets of it. The first half of the sets has ended when the second
# half and the clear start together, so that a clear that claimed success and missed a logon
# written before it began is seen.
case_overlap_clear() {
    local round half may_fail=0 clears
    race_size overlap_clear
    half=$((RACE_RUNS / 2))
    adapter_racing_may_fail && may_fail=1
    for ((round = 1; round <= RACE_ROUNDS; round++)); do
        case_name "overlap_clear: round $round, a clear among $RACE_RUNS sets"
        adapter_round_start overlap_clear
        launch_sets RACECLR "$round" 1 "$half"
        await_sets RACECLR "$round" 1 "$half" "$may_fail"
        race_quiet raceclr
        # The clear starts just after the first set of the second half.
        launch_sets RACECLR "$round" $((half + 1)) $((half + 1))
        launch "clear-$round" RaceClr /c
        launch_sets RACECLR "$round" $((half + 2)) "$RACE_RUNS"
        await_sets RACECLR "$round" $((half + 1)) "$RACE_RUNS" "$may_fail"
        await "clear-$round" clear "$may_fail"
        clears=("clear-$round")
        settled RACECLR "$round" "$RACE_RUNS" "${clears[@]}"
        adapter_round_end overlap_clear "$RACE_RUNS" "$round"
    done
    run raceclr /c
}

# Sets of two systems, clears of the first and clear alls, all at once, beside logons stored
# before and another program's entry: whatever the order, each system keeps to the rule, and a
# clear all that succeeded leaves none of the logons stored before the round.
case_overlap_clear_all() {
    local round i may_fail=0 a_clears b_clears name
    race_size overlap_clear_all
    adapter_racing_may_fail && may_fail=1
    foreign_in_place
    for ((round = 1; round <= RACE_ROUNDS; round++)); do
        case_name "overlap_clear_all: round $round, clears and clear alls among $((2 * RACE_RUNS)) sets"
        for i in 1 2 3 4; do run "before$i" /u before /p "Pw-Hyg-Ct-Before-$round-$i"; done
        adapter_round_start overlap_clear_all
        race_quiet mixa
        a_clears=() b_clears=()
        for ((i = 1; i <= RACE_RUNS; i++)); do
            launch_sets MIXA "$round" "$i" "$i"
            launch_sets MIXB "$round" "$i" "$i"
            if ((i % 4 == 0)); then
                launch "clear-a-$round-$i" mixa /c
                a_clears+=("clear-a-$round-$i")
            fi
            if ((i == RACE_RUNS / 2 || i == RACE_RUNS)); then
                launch "clear-all-$round-$i" /c
                a_clears+=("clear-all-$round-$i")
                b_clears+=("clear-all-$round-$i")
            fi
        done
        await_sets MIXA "$round" 1 "$RACE_RUNS" "$may_fail"
        await_sets MIXB "$round" 1 "$RACE_RUNS" "$may_fail"
        for name in "${a_clears[@]}"; do await "$name" clear "$may_fail"; done
        settled MIXA "$round" "$RACE_RUNS" "${a_clears[@]}"
        settled MIXB "$round" "$RACE_RUNS" "${b_clears[@]}"
        for name in "${b_clears[@]}"; do
            [[ "${VERDICT[$name]}" == ok ]] || continue
            for i in 1 2 3 4; do holds "BEFORE$i" ""; done
            break
        done
        check_secret "another program's secret after the round" "$FOREIGN_SECRET" \
            "$(adapter_foreign "$FOREIGN")"
        adapter_round_end overlap_clear_all "$RACE_RUNS" "$round"
    done
    run /c
}

# Many runs at once, each on a system of its own: half set a new system, half clear one that was
# set before. Each system is then as its run left it, and another program's entry is untouched.
case_concurrency() {
    local i half
    race_size concurrency
    half=$((RACE_RUNS / 2))
    foreign_in_place
    for ((i = half + 1; i <= RACE_RUNS; i++)); do run "par$i" /u "old$i" /p "Pw-Hyg-Ct-Old-$i"; done
    adapter_round_start concurrency
    for ((i = 1; i <= RACE_RUNS; i++)); do
        if ((i <= half)); then
            launch "par$i" "par$i" /u "user$i" /p "Pw-Hyg-Ct-Par-$i"
        else
            launch "par$i" "PAR$i" /c
        fi
    done
    for ((i = 1; i <= RACE_RUNS; i++)); do
        if ((i <= half)); then
            await "par$i" set
            [[ "${VERDICT[par$i]}" == ok ]] && holds "PAR$i" "$(line "USER$i" "Pw-Hyg-Ct-Par-$i")"
        else
            await "par$i" clear
            [[ "${VERDICT[par$i]}" == ok ]] && holds "PAR$i" ""
        fi
    done
    check_secret "another program's secret after $RACE_RUNS runs at once" "$FOREIGN_SECRET" \
        "$(adapter_foreign "$FOREIGN")"
    adapter_round_end concurrency "$RACE_RUNS" 1
}

# At the end of the table: the platform lost at most one run in a hundred of those that raced.
races_finish() {
    ((RACE_ENDED)) || return 0
    check "runs lost by the platform: at most one in a hundred ($RACE_LOST of $RACE_ENDED)" 1 \
        "$((RACE_LOST * 100 <= RACE_ENDED))"
}
