#!/usr/bin/env bash
# The example program of examples/ under Wine: cross-built as a program of the suite builds
# against the Windows install tree (find_package(orvcore) in TREE/lib/cmake/orvcore), run beside
# the tree's orvcore.dll, it reads back the default logon that the tree's orvlogon.exe has just
# set in Wine's Credential Manager, in a private prefix.
#
#   tests/e2e/wine_example.sh TREE
# Ends with one line "N passed, N failed".
set -u
# shellcheck source=wine_lib.sh
. "$(dirname "$0")/wine_lib.sh"
tree=$(cd "${1:?usage: wine_example.sh TREE}" && pwd)
wine_test_start wine-example "wine_example.sh TREE" "$tree/bin"
if ! cmake -S "$root/examples" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -Dorvcore_DIR="$tree/lib/cmake/orvcore" \
        -DCMAKE_EXE_LINKER_FLAGS="-static -static-libgcc -static-libstdc++" >"$work/build.log" 2>&1 ||
   ! cmake --build "$work/build" >>"$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail "the example builds against the install tree"
    assert_finish
    exit
fi
pass "the example builds against the install tree"
cp "$work/build/read_default_logon.exe" "$ORV_INSTALLED/"

# read SYSTEM: the example's output (line ends made Unix ones) and exit code, as "CODE|TEXT".
reads=0
read_back() {
    local rc
    reads=$((reads + 1))
    (cd "$work" && wine "$ORV_INSTALLED/read_default_logon.exe" "$1" >"$work/read$reads.out" 2>&1)
    rc=$?
    printf '%s|%s' "$rc" "$(orv_unix_text "$work/read$reads.out")"
}
wine_orv_run "$work/set.out" "$work/set.err" sys-example /u exuser /p Pw-Hyg-Wine-Example-77
check_cmd "orvlogon.exe sets the default logon" test $? -eq 0
got=$(read_back Sys-Example)
check_cmd "the example reads it back: user ID, and that a password was found ($got)" \
    test "$got" = "0|Sys-Example: user ID EXUSER, a password was found"
got=$(read_back sys-none)
check_cmd "a system with no default logon ($got)" test "$got" = "1|sys-none has no default logon"
wine_orv_run "$work/clear.out" "$work/clear.err" sys-example /c
check_cmd "no password in the example's output" test -z "$(grep -a -F Pw-Hyg- "$work"/*.out "$work"/*.err)"
assert_finish
