#!/usr/bin/env bash
# A first build on a machine without GoogleTest: the default configuration builds the command
# and leaves the tests out, saying so; asked for the tests (ORV_BUILD_TESTS=ON), it fails.
# GoogleTest is hidden from find_package, as on a machine without libgtest-dev.
#   no_gtest_e2e.sh SOURCE_DIR
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
src=${1:?name the source folder}
hide=(-G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

case_name "the default, without GoogleTest"
cmake -S "$src" -B "$E2E_RUNS/auto" "${hide[@]}" >"$E2E_RUNS/auto.log" 2>&1
check "configured" 0 "$?"
check_contains "says the tests are left out" "GoogleTest was not found: building the command" \
    "$(tr -s ' \n' ' ' <"$E2E_RUNS/auto.log")"
check "no tests registered" no "$([[ -e $E2E_RUNS/auto/tests ]] && echo yes || echo no)"
check "the command is a target" yes \
    "$(ninja -C "$E2E_RUNS/auto" -t targets all 2>/dev/null | grep -q '^orvlogon:' && echo yes)"

case_name "the tests asked for, without GoogleTest"
cmake -S "$src" -B "$E2E_RUNS/on" "${hide[@]}" -DORV_BUILD_TESTS=ON >"$E2E_RUNS/on.log" 2>&1
rc=$?
check "refused" yes "$( ((rc != 0)) && echo yes || echo "no (exit 0)")"
e2e_finish
