# Shared by the Windows test scripts (sourced, not run): a private Wine prefix, running the
# Windows build in it, and the tally that every script ends with.
#
# A script works in the prefix that scripts/test-windows made for the whole run (it exports
# ORV_WINE_SANDBOX with the prefix's path), or else makes a fresh one of its own in a temporary
# folder and removes it when it ends. A WINEPREFIX the caller had set is never used: it may be
# someone's own.

# shellcheck source=wine-server.sh
. "$(dirname "${BASH_SOURCE[0]}")/wine-server.sh"

orv_passed=0
orv_failed=0

orv_pass() {
    orv_passed=$((orv_passed + 1))
    echo "ok   $1"
}

orv_fail() {
    orv_failed=$((orv_failed + 1))
    echo "FAIL $1"
}

# orv_check NAME COMMAND...: one check that passes when COMMAND succeeds.
orv_check() {
    local name=$1
    shift
    if "$@"; then orv_pass "$name"; else orv_fail "$name"; fi
}

# Prints the final line and gives the script's exit status.
orv_summary() {
    echo "$orv_passed passed, $orv_failed failed"
    [ "$orv_failed" -eq 0 ]
}

orv_own_prefix=

orv_sandbox_cleanup() {
    if [ -n "$orv_own_prefix" ] && [ -d "$orv_own_prefix" ]; then
        WINEPREFIX=$orv_own_prefix orv_wine_stop
        rm -rf "$orv_own_prefix"
    fi
}

# Sets WINEPREFIX to the run's prefix, making a fresh one when there is none, with a server kept
# running in it. The caller's EXIT trap calls orv_sandbox_cleanup, which removes a prefix made
# here.
orv_sandbox_start() {
    export WINEDEBUG=-all
    # No Mono or Gecko installer prompts: the tests run console programs only.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ -n "${ORV_WINE_SANDBOX:-}" ]; then
        export WINEPREFIX=$ORV_WINE_SANDBOX
    else
        orv_own_prefix=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-wine.XXXXXX")
        export WINEPREFIX=$orv_own_prefix
        if ! wineboot -i >/dev/null 2>&1; then
            echo "wineboot -i failed in $WINEPREFIX" >&2
            return 1
        fi
        wineserver -w
    fi
    orv_wine_keep_server
}

# Copies the folder a user copies to a Windows machine into the prefix, under a path with a
# blank in it, and sets ORV_INSTALLED to its Unix path.
orv_install_windows_folder() {
    local build=$1
    ORV_INSTALLED="$WINEPREFIX/drive_c/Program Files/Orvane"
    mkdir -p "$ORV_INSTALLED"
    cp "$build/orvlogon.exe" "$build/orvcore.dll" "$build/orvcomsg.dll" "$ORV_INSTALLED/"
}

# orv_run OUT ERR ARGS...: runs the installed orvlogon.exe with ARGS, from a folder of its own
# (so the catalogue cannot come from the current directory). Stdout goes to OUT, stderr to ERR,
# both exactly as written; returns the exit code.
orv_run() {
    local out=$1 err=$2
    shift 2
    (cd "${ORV_RUN_DIR:-$WINEPREFIX/drive_c}" && wine "$ORV_INSTALLED/orvlogon.exe" "$@" >"$out" 2>"$err")
}

# Windows line ends to Unix ones.
orv_unix_text() {
    sed 's/\r$//' "$1"
}

# orv_test_start NAME BUILD_WIN: the start of a test script: a work folder (in $work), a fresh
# prefix, the Windows folder installed in it, and both removed when the script ends.
orv_test_start() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-$1.XXXXXX")
    trap 'rm -rf "$work"; orv_sandbox_cleanup' EXIT
    orv_sandbox_start || exit 1
    orv_install_windows_folder "$2"
}

# orv_build_credcheck: builds the test tool that reads credentials back, with the compiler the
# command is built with (orv_cxx), and defines credcheck ARG... to run it. Needs $work.
orv_build_credcheck() {
    credcheck_exe=$work/credcheck.exe
    if ! "$orv_cxx" -std=c++17 -Wall -Wextra -Werror -O1 -static -o "$credcheck_exe" \
            "$orv_e2e_dir/credcheck.cpp" -ladvapi32; then
        echo "credcheck.cpp does not build" >&2
        exit 1
    fi
    credcheck() { wine "$credcheck_exe" "$@" | sed 's/\r$//'; }
}
orv_cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
orv_e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e" && pwd)
