# A private Wine prefix and its server (sourced, not run), for the Windows tests and the scan of a
# prefix at rest. Never a prefix the caller had set: it may be someone's own.
#
# wine_sandbox_start [--fresh] sets up a sandbox folder: the prefix (WINEPREFIX), and a HOME,
# XDG folders and TMPDIR of its own, so that nothing Wine writes lands outside it (Wine keeps its
# server's socket folder, wine-XXXXXX/server-*, in TMPDIR). It uses the sandbox that a caller made
# for a whole run (ORV_WINE_SANDBOX names its folder) unless --fresh; otherwise it makes one,
# which goes, server and all, when the script ends. Either way one wineserver is kept running in
# it until wine_stop. WINE_SANDBOX is the folder; export ORV_WINE_SANDBOX=$WINE_SANDBOX hands it
# to the scripts that a run starts.
#
# A server left to itself shuts the prefix's own processes down each time the last program ends,
# and a program that starts just then now and then loses its connection ("wine client error ...
# Connection reset by peer") and ends with exit code 1 before it has run. Hence the kept server.
#
#   ORV_WINE_WAIT_S   how long each wait for Wine may take (default 300: a prefix made on two
#                     busy cores takes a while)

# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WINE_SANDBOX=""

wine_sandbox_start() {
    local fresh=no
    [[ "${1:-}" == --fresh ]] && fresh=yes
    if [[ $fresh == no && -n "${ORV_WINE_SANDBOX:-}" ]]; then
        WINE_SANDBOX=$ORV_WINE_SANDBOX
        wine_sandbox_environment
    else
        WINE_SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-wine.XXXXXX") ||
            { echo "no sandbox folder could be made in ${TMPDIR:-/tmp}"; return 1; }
        on_exit "wine_sandbox_remove '$WINE_SANDBOX'"
        mkdir -p "$WINE_SANDBOX"/{home,data,config,cache,tmp}
        wine_sandbox_environment
        if ! timeout -k 10 "${ORV_WINE_WAIT_S:-300}" wineboot -i >/dev/null 2>&1; then
            echo "wineboot -i failed, or did not end within ${ORV_WINE_WAIT_S:-300} s, in $WINEPREFIX" >&2
            return 1
        fi
        wine_wait_server_end || return 1
    fi
    wine_keep_server
}

# The environment that leads every Wine program into the sandbox.
wine_sandbox_environment() {
    export WINEPREFIX=$WINE_SANDBOX/prefix TMPDIR=$WINE_SANDBOX/tmp HOME=$WINE_SANDBOX/home \
        XDG_DATA_HOME=$WINE_SANDBOX/data XDG_CONFIG_HOME=$WINE_SANDBOX/config \
        XDG_CACHE_HOME=$WINE_SANDBOX/cache WINEDEBUG=-all
    # No Mono or Gecko installer prompts, no menu entries: the tests run console programs only.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

# wine_sandbox_remove FOLDER: stops the sandbox's server and removes the folder.
wine_sandbox_remove() {
    [[ -d "$1" ]] || return 0
    WINEPREFIX=$1/prefix TMPDIR=$1/tmp wine_stop
    rm -rf "$1"
}

# Keeps one wineserver running in the prefix until it is stopped; a server already running stays
# as it is. The prefix's own processes (services, devices, desktop) then live as long as the
# server. They are started here, with no terminal or pipe of ours: started by a test's first
# program, they would hold its output pipe open, and a reader of it (ctest, $(...)) would wait
# for good.
wine_keep_server() {
    wineserver -p 2>/dev/null || true
    if ! timeout -k 10 "${ORV_WINE_WAIT_S:-300}" wine cmd /c exit </dev/null >/dev/null 2>&1; then
        echo "waited ${ORV_WINE_WAIT_S:-300} s for the first program in $WINEPREFIX to run; it did not" >&2
        return 1
    fi
}

wine_wait_server_end() {
    timeout -k 10 "${ORV_WINE_WAIT_S:-300}" wineserver -w 2>/dev/null && return 0
    echo "waited ${ORV_WINE_WAIT_S:-300} s for the wineserver of $WINEPREFIX to end; it did not" >&2
    return 1
}

# Stops the prefix's wineserver and its programs, and waits until it has ended, which writes the
# registry to the hive files (system.reg, user.reg).
wine_stop() {
    wineserver -k 2>/dev/null || true
    wine_wait_server_end
}

# Writes the registry to the hive files and keeps a server running again.
wine_flush() {
    wine_stop
    wine_keep_server
}
