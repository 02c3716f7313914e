# Shared by the end-to-end scripts (sourced): runs of the built command, checks, and the final
# tally. Every run's standard output and standard error are kept, so that the end of the script
# can make sure no password ever showed in any of them.
#
# Needs ORVLOGON, the path of the built command.

set -u
export LC_ALL=C
# shellcheck source=e2e_prelude.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_prelude.sh"

: "${ORVLOGON:?ORVLOGON must name the built orvlogon}"

E2E_RUNS=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-runs.XXXXXX")
E2E_RUN_COUNT=0
E2E_SECRETS=()          # every password the script gave the command
# Removed last, after whatever else the script set to run when it ends.
on_exit 'rm -rf "$E2E_RUNS"'

# Reads a whole file into the variable named $1, trailing line ends included.
read_exact() {
    local text
    text=$(cat "$2"; printf x)
    printf -v "$1" '%s' "${text%x}"
}

# orv [ARG...]: runs the command; sets RUN_RC, RUN_OUT and RUN_ERR (exact, line ends included).
# Passwords given with /p are remembered for the final scan of every output; a value that looks
# like an option is not one (the scripts use no password that starts with "/"). A run that has
# not ended after ORV_E2E_RUN_S seconds (default 300) is stopped and fails.
orv() {
    e2e_remember_secrets "$@"
    E2E_RUN_COUNT=$((E2E_RUN_COUNT + 1))
    local base="$E2E_RUNS/run$E2E_RUN_COUNT" limit=${ORV_E2E_RUN_S:-300}
    timeout -k 10 "$limit" "$ORVLOGON" "$@" >"$base.out" 2>"$base.err" </dev/null
    RUN_RC=$?
    ((RUN_RC == 124)) && fail "waited $limit s for run $E2E_RUN_COUNT of the command to end; stopped it"
    read_exact RUN_OUT "$base.out"
    read_exact RUN_ERR "$base.err"
}

# Remembers the passwords given with /p in ARG..., for the final scan of every output.
e2e_remember_secrets() {
    local a prev=""
    for a in "$@"; do
        if [[ "${prev,,}" == "/p" && -n "$a" && "$a" != /* ]]; then E2E_SECRETS+=("$a"); fi
        prev=$a
    done
}

# orv_bg NAME ARG...: starts the command in the background, its output kept with the other runs'
# as NAME.out and NAME.err; sets BG_PID.
orv_bg() {
    local name=$1
    shift
    e2e_remember_secrets "$@"
    "$ORVLOGON" "$@" >"$E2E_RUNS/$name.out" 2>"$E2E_RUNS/$name.err" </dev/null &
    BG_PID=$!
}

# orv_launch NAME ARG...: orv_bg, with the run's pid kept under NAME for orv_finish.
declare -A E2E_PIDS
orv_launch() {
    orv_bg "$@"
    E2E_PIDS[$1]=$BG_PID
}

# orv_finish NAME FAILURE_MESSAGE: waits for the run NAME that orv_launch started (at most
# ORV_E2E_RUN_S seconds, default 300; then it is killed, and the wait names it); sets RUN_RC,
# RUN_OUT and RUN_ERR. The run ended 0 with nothing on standard error, or 20 with nothing on
# standard output and FAILURE_MESSAGE on standard error. Where E2E_STRICT is 1 (a bound of 10 s
# or more per vault operation: no run has a reason to fail), 20 is a failure too.
orv_finish() {
    local name=$1 failure=$2
    wait_pid "${ORV_E2E_RUN_S:-300}" "the run $name" "${E2E_PIDS[$name]}"
    RUN_RC=$?
    unset "E2E_PIDS[$name]"
    read_exact RUN_OUT "$E2E_RUNS/$name.out"
    read_exact RUN_ERR "$E2E_RUNS/$name.err"
    case $RUN_RC in
        0) check "$name: standard error" "" "$RUN_ERR" ;;
        20) ((${E2E_STRICT:-0})) && fail "$name: failed although the bound is long: $RUN_ERR"
            check "$name: standard output" "" "$RUN_OUT"
            check_contains "$name: failure message" "$failure" "$RUN_ERR" ;;
        124) fail "$name: still running after ${ORV_E2E_RUN_S:-300} s; killed" ;;
        *) fail "$name: ended with $RUN_RC: $RUN_ERR" ;;
    esac
}

# expect_run RC STDOUT STDERR: the last run's exit code and exact output. A line end is added to
# each non-empty expected text, since every message ends with one.
expect_run() {
    local out=$2 err=$3
    [[ -n "$out" ]] && out+=$'\n'
    [[ -n "$err" ]] && err+=$'\n'
    check "exit code" "$1" "$RUN_RC"
    check "standard output" "$out" "$RUN_OUT"
    check "standard error" "$err" "$RUN_ERR"
}

# Fails when any remembered password appears in a file under DIR (recursively).
check_no_secret_in() {
    local dir=$1 what=$2 i hits
    # A failure names the password by its place in the script's list, never by its text: the
    # report of a failing run must not become a place where the password is found.
    for i in "${!E2E_SECRETS[@]}"; do
        hits=$(grep -rlF -e "${E2E_SECRETS[i]}" "$dir" 2>/dev/null)
        check "password number $((i + 1)) of this script in $what" "" "$hits"
    done
}

# Ends the script: every run's output is scanned for the passwords, then the tally.
e2e_finish() {
    case_name "no password in any output"
    check_no_secret_in "$E2E_RUNS" "the command's output"
    assert_finish
    exit
}

# Looking into the vault with secret-tool, independently of the command.

ORV_SCHEMA=org.orvane.Security.DefaultLogon

# vault_items [ATTRIBUTE VALUE]...: one line "system=S user=U label=L" per item of the command's
# schema that has these attributes, sorted. Attribute lines come on standard error, the rest on
# standard output: unbuffered, they arrive in order. In a UTF-8 locale, so that names outside
# ASCII show as they are stored.
vault_items() {
    LC_ALL=C.UTF-8 timeout -k 10 120 stdbuf -o0 secret-tool search --all xdg:schema "$ORV_SCHEMA" "$@" 2>&1 | awk '
        function flush() { if (open) print "system=" sys " user=" usr " label=" lab; open = 0 }
        /^\[/ { flush(); open = 1; sys = usr = lab = "" }
        /^label = / { lab = substr($0, 9) }
        /^attribute\.system = / { sys = substr($0, 20) }
        /^attribute\.user = / { usr = substr($0, 18) }
        END { flush() }' | sort
}

# vault_secret FILE ATTRIBUTE VALUE...: writes the exact secret bytes of the matching item to FILE.
vault_secret() {
    local file=$1
    shift
    timeout -k 10 120 secret-tool lookup "$@" >"$file"
}
