#!/usr/bin/env bash
# The example program of examples/, built as a program of the suite builds against an installed
# core library (ORVLOGON names the tree's bin/orvlogon): once through pkg-config, once through
# find_package. Each reads back what orvlogon has just set, in a private keyring.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
need_tools "binutils, g++, cmake, pkg-config" readelf "${CXX:-c++}" cmake pkg-config || exit 1
source "$here/../sandbox/keyring.sh"
source "$here/installed_lib.sh"
examples=$(cd "$here/../../examples" && pwd)
tree=$INSTALLED_TREE
core=$INSTALLED_CORE
cxx=${CXX:-c++}

if readelf -d "$core" | grep -q 'NEEDED.*lib[a-z]*san'; then
    echo "SKIP: the tree's library is built with sanitizers; a program built as a user builds it"
    echo "      cannot load it"
    printf '%d passed, %d failed\n' 0 0
    exit 77
fi

case_name "built through pkg-config"
export PKG_CONFIG_PATH=$INSTALLED_LIBDIR/pkgconfig
# A build for /usr names /usr plainly; a copy of that tree staged or moved elsewhere is told
# where it lies.
pkg_config() {
    if [[ $tree != /usr ]] && grep -qx 'prefix=/usr' "$PKG_CONFIG_PATH/orvcore.pc"; then
        pkg-config --define-variable=prefix="$tree" "$@"
    else
        pkg-config "$@"
    fi
}
check "pkg-config finds orvcore" 1.2.0 "$(pkg_config --modversion orvcore)"
check "the headers are the tree's" "$tree/include" \
    "$(realpath -m "$(pkg_config --variable=includedir orvcore)")"
if [[ $tree == /usr ]]; then
    # Installed into the system's own folders, the flags name none the compiler searches anyway.
    check "compiler flags in /usr" "" "$(pkg-config --cflags orvcore)"
    check "linker flags in /usr" "-lorvcore" "$(pkg-config --libs orvcore | xargs)"
fi
pc_bin=$E2E_RUNS/pc/read_default_logon
mkdir -p "$(dirname "$pc_bin")"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -o "$pc_bin" "$examples/read_default_logon.cpp" $(pkg_config --cflags --libs orvcore) \
    -Wl,-rpath,"$(pkg_config --variable=libdir orvcore)" >"$E2E_RUNS/pc.log" 2>&1
check "built" 0 "$?"

case_name "built through find_package"
cm_build=$E2E_RUNS/cmake
cmake -S "$examples" -B "$cm_build" -DCMAKE_PREFIX_PATH="$tree" -DCMAKE_CXX_COMPILER="$cxx" \
      >"$E2E_RUNS/cmake.log" 2>&1 && cmake --build "$cm_build" >>"$E2E_RUNS/cmake.log" 2>&1
check "built" 0 "$?"
check "found the tree's package" "$INSTALLED_LIBDIR/cmake/orvcore" \
    "$(realpath -m "$(sed -n 's/^orvcore_DIR:PATH=//p' "$cm_build/CMakeCache.txt")")"
[[ $(assert_failed) -eq 0 ]] || { cat "$E2E_RUNS/pc.log" "$E2E_RUNS/cmake.log"; e2e_finish; }

sandbox_start
orv sys-example /u exuser /p Pw-Hyg-Example-4242
expect_run 0 "$MSG_1441" ""

# Each example runs as the command does (orv, with ORVLOGON naming it), so that its output is
# scanned for the password with the command's.
for bin in "$pc_bin" "$cm_build/read_default_logon"; do
    case_name "$bin reads what orvlogon set"
    ORVLOGON=$bin orv Sys-Example
    expect_run 0 "Sys-Example: user ID EXUSER, a password was found" ""
    case_name "$bin on a system with no default logon"
    ORVLOGON=$bin orv sys-none
    expect_run 1 "sys-none has no default logon" ""
done
orv sys-example /c
e2e_finish
