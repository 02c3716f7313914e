# The checks of every shell test (sourced, not run): one name per meaning, one tally, one last
# line "N passed, N failed" that ctest and the scripts that run the tests read.
#
#   case_name TEXT...              names the case the following checks belong to
#   pass [NAME]                    a check passed (NAME, when given, is printed as "ok   NAME")
#   fail MESSAGE                   a check failed: "FAIL [CASE] MESSAGE"
#   check WHAT EXPECTED ACTUAL     passes when the two texts are the same
#   check_contains WHAT NEEDLE HAYSTACK
#   check_cmd NAME COMMAND...      passes when COMMAND succeeds ("ok   NAME" or "FAIL NAME")
#   hex TEXT                       TEXT's bytes in lower-case hex, nothing between them
#   unhex HEX                      the bytes HEX spells (no NUL among them)
#   assert_finish                  prints the tally; succeeds when nothing failed
#   assert_passed / assert_failed  the counts so far

if [[ -z "${ORV_ASSERT_LIB:-}" ]]; then
ORV_ASSERT_LIB=1
ORV_PASSED=0
ORV_FAILED=0
ORV_CASE=""

case_name() { ORV_CASE="$*"; }

pass() {
    ORV_PASSED=$((ORV_PASSED + 1))
    [[ -n "${1:-}" ]] && printf 'ok   %s\n' "$1"
    return 0
}

fail() {
    ORV_FAILED=$((ORV_FAILED + 1))
    if [[ -n "$ORV_CASE" ]]; then
        printf 'FAIL [%s] %s\n' "$ORV_CASE" "$*"
    else
        printf 'FAIL %s\n' "$*"
    fi
}

check() {
    if [[ "$2" == "$3" ]]; then pass; else fail "$1: expected <$2>, got <$3>"; fi
}

# check_secret NAME EXPECTED ACTUAL: as check, for a secret: a failure says how it differs, never
# what either value is, so that no test password reaches a log.
check_secret() {
    if [[ "$2" == "$3" ]]; then
        pass
    elif [[ -z "$3" ]]; then
        fail "$1: gone"
    else
        fail "$1: changed (${#3} characters where ${#2} were stored)"
    fi
}

check_contains() {
    if [[ "$3" == *"$2"* ]]; then pass; else fail "$1: <$2> not in <$3>"; fi
}

check_cmd() {
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
# shellcheck disable=SC2059
unhex() { printf "$(sed 's/../\\x&/g' <<<"$1")"; }

assert_passed() { printf '%d\n' "$ORV_PASSED"; }
assert_failed() { printf '%d\n' "$ORV_FAILED"; }

assert_finish() {
    printf '%d passed, %d failed\n' "$ORV_PASSED" "$ORV_FAILED"
    ((ORV_FAILED == 0))
}
fi
