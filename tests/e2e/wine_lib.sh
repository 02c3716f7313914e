# Shared by the end-to-end scripts of the Windows build (sourced, not run): the start of such a
# script, and running the installed folder in the Wine sandbox; the checks, the tally that every
# script ends with and the catalogue's texts come with e2e_prelude.sh. Every Wine program a script
# runs ends within ORV_WINE_RUN_S seconds (default 300) or is stopped, with a line that says which.

# shellcheck source=e2e_prelude.sh
. "$(dirname "${BASH_SOURCE[0]}")/e2e_prelude.sh"
# shellcheck source=../sandbox/wine.sh
. "$e2e_dir/../sandbox/wine.sh"
orv_e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$orv_e2e_dir/../.." && pwd)

wine() {
    local rc=0
    timeout -k 10 "${ORV_WINE_RUN_S:-300}" wine "$@" || rc=$?
    [ "$rc" -eq 124 ] && echo "waited ${ORV_WINE_RUN_S:-300} s for wine $1 to end; stopped it" >&2
    return "$rc"
}

# wine_test_start NAME USAGE [BUILD_WIN [LINUX_ORVLOGON]]: the start of a test script, given the
# script's name, its usage line and its arguments. Sets win_build (the Windows build folder) and
# linux_orvlogon (the Linux build's command, absolute, or empty), makes a work folder ($work),
# sets up the Wine sandbox and installs the Windows folder in it (ORV_INSTALLED); all of it goes
# when the script ends.
wine_test_start() {
    local name=$1 usage=$2
    shift 2
    if [ $# -lt 1 ] || ! win_build=$(cd "$1" 2>/dev/null && pwd); then
        echo "usage: $usage" >&2
        exit 2
    fi
    linux_orvlogon=
    if [ -n "${2:-}" ]; then
        if [ ! -x "$2" ]; then
            echo "no Linux build at $2" >&2
            exit 1
        fi
        linux_orvlogon=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    fi
    wine_sandbox_start || exit 1
    work=$(mktemp -d "$TMPDIR/orvlogon-$name.XXXXXX")
    on_exit "rm -rf '$work'"
    orv_install_windows_folder "$win_build"
}

# Copies the folder a user copies to a Windows machine into the prefix, under a path with a
# blank in it, and sets ORV_INSTALLED to its Unix path.
orv_install_windows_folder() {
    local build=$1
    ORV_INSTALLED="$WINEPREFIX/drive_c/Program Files/Orvane"
    mkdir -p "$ORV_INSTALLED"
    cp "$build/orvlogon.exe" "$build/orvcore.dll" "$build/orvcomsg.dll" "$ORV_INSTALLED/"
}

# wine_orv_run OUT ERR ARGS...: runs the installed orvlogon.exe with ARGS, from a folder of its own
# (so the catalogue cannot come from the current directory). Stdout goes to OUT, stderr to ERR,
# both exactly as written; returns the exit code.
wine_orv_run() {
    local out=$1 err=$2
    shift 2
    (cd "${ORV_RUN_DIR:-$WINEPREFIX/drive_c}" && wine "$ORV_INSTALLED/orvlogon.exe" "$@" >"$out" 2>"$err")
}

# wine_orv_launch NAME ARGS...: wine_orv_run in the background, its output in $work/NAME.out and
# $work/NAME.err. wine_orv_await NAME waits for it and gives its exit code: wine's own timeout bounds
# the run, and the wait allows a little more for the shell around it.
declare -A orv_pids
wine_orv_launch() {
    local name=$1
    shift
    wine_orv_run "$work/$name.out" "$work/$name.err" "$@" &
    orv_pids[$name]=$!
}
wine_orv_await() {
    local rc=0
    wait_pid $((${ORV_WINE_RUN_S:-300} + 30)) "the run $1" "${orv_pids[$1]}" || rc=$?
    unset "orv_pids[$1]"
    return "$rc"
}

# Windows line ends to Unix ones.
orv_unix_text() {
    sed 's/\r$//' "$1"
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
