# Shared by the sandboxes and the scripts that use them (sourced, not run): commands run on every
# way out of the script, and waits that end.
#
#   on_exit COMMAND              COMMAND (a shell string) runs when the script ends, however it
#                                ends; the last added runs first
#   wait_until SECONDS WHAT CMD  runs CMD until it succeeds, for at most SECONDS
#   wait_pid SECONDS WHAT PID    waits for a process of the script's own to end; gives its status
#   pid_gone PID                 succeeds when the process has ended
#   now_ms                       the time now, in milliseconds since the epoch
#   sandbox_home FOLDER          a HOME and XDG folders in FOLDER, and nothing that leads to the
#                                user's own
#   need_tools PACKAGES TOOL...  succeeds when every TOOL is there; else names the missing ones
#                                and the Debian PACKAGES that hold them
#   sandbox_start_daemon WHAT LOG READY INPUT COMMAND...
#                                starts a sandbox's daemon and waits until it is ready; started
#                                once more when it ends before that (see below)
# A wait that runs out says on standard error what it waited for.

if [[ -z "${ORV_SANDBOX_COMMON:-}" ]]; then
ORV_SANDBOX_COMMON=1
ORV_EXIT_HOOKS=()

on_exit() { ORV_EXIT_HOOKS+=("$1"); }

orv_run_exit_hooks() {
    local i
    for ((i = ${#ORV_EXIT_HOOKS[@]} - 1; i >= 0; i--)); do eval "${ORV_EXIT_HOOKS[i]}"; done
    ORV_EXIT_HOOKS=()
}
trap orv_run_exit_hooks EXIT
trap 'exit 130' INT TERM HUP

now_ms() { date +%s%3N; }

wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            echo "waited ${seconds} s for $what; it did not come" >&2
            return 1
        fi
        sleep 0.1
    done
}

# A process that has ended but is not yet reaped counts as ended.
pid_gone() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat%% *} == Z ]]
}

# A process that outlives the wait is killed, and the status is 124.
wait_pid() {
    local seconds=$1 what=$2 pid=$3
    if ! wait_until "$seconds" "$what to end" pid_gone "$pid"; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
        return 124
    fi
    wait "$pid"
}

need_tools() {
    local packages=$1 tool missing=()
    shift
    for tool in "$@"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
    ((${#missing[@]} == 0)) && return 0
    echo "missing tools: ${missing[*]} (Debian packages $packages)"
    return 1
}

# sandbox_home FOLDER: makes home, run (mode 700), data, config and cache in FOLDER and points
# HOME, XDG_RUNTIME_DIR and the XDG folders there. Every variable that could lead a program to
# the user's own session bus, keyring, GnuPG home and agent, password store or git settings goes.
sandbox_home() {
    local root=$1
    mkdir -p "$root"/{home,run,data,config,cache}
    chmod 700 "$root/run"
    unset DBUS_SESSION_BUS_ADDRESS DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE \
        GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY \
        SECRET_SERVICE_BUS_NAME GNUPGHOME GPG_AGENT_INFO GPG_TTY PASSWORD_STORE_DIR \
        PASSWORD_STORE_KEY PASSWORD_STORE_GPG_OPTS PASSWORD_STORE_SIGNING_KEY \
        XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_SESSION_ID \
        GIT_DIR GIT_WORK_TREE GIT_CONFIG_GLOBAL GIT_CONFIG_SYSTEM
    export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/data" \
        XDG_CONFIG_HOME="$root/config" XDG_CACHE_HOME="$root/cache"
}

# sandbox_x_display ROOT: a private X display, which Xvfb starts on a free number (it writes the
# number to ROOT/display once it is ready) and which takes only clients that hold the cookie in
# ROOT/xauthority. Sets SANDBOX_X_PID, SANDBOX_X_DISPLAY and SANDBOX_X_AUTHORITY; the caller stops
# SANDBOX_X_PID. A display that does not come up within ORV_SANDBOX_WAIT_S seconds (60) ends the
# script with status 1, saying what Xvfb wrote, and leaves no Xvfb behind.
SANDBOX_X_PID="" SANDBOX_X_DISPLAY="" SANDBOX_X_AUTHORITY=""
sandbox_x_display() {
    local root=$1 cookie
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    (umask 077 && : >"$root/xauthority")
    xauth -q -f "$root/xauthority" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
    Xvfb -displayfd 3 -auth "$root/xauthority" -nolisten tcp -noreset -screen 0 1024x768x24 \
        3>"$root/display" >"$root/xvfb.log" 2>&1 </dev/null &
    SANDBOX_X_PID=$!
    if ! wait_until "${ORV_SANDBOX_WAIT_S:-60}" "the private X display to come up" \
        sandbox_x_up "$root" || pid_gone "$SANDBOX_X_PID"; then
        echo "the private X display did not come up; what Xvfb wrote:"
        cat "$root/xvfb.log"
        stop_pid 10 "the private X display" "$SANDBOX_X_PID"
        exit 1
    fi
    SANDBOX_X_DISPLAY=":$(tr -dc 0-9 <"$root/display")"
    xauth -q -f "$root/xauthority" add "$SANDBOX_X_DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"
    SANDBOX_X_AUTHORITY=$root/xauthority
}
sandbox_x_up() { pid_gone "$SANDBOX_X_PID" || [[ -s "$1/display" ]]; }

# stop_pid SECONDS WHAT PID: ends a process with SIGTERM, and with SIGKILL when it is still there
# after SECONDS; returns once it has gone.
stop_pid() {
    local seconds=$1 what=$2 pid=$3
    kill -TERM "$pid" 2>/dev/null || return 0
    if ! wait_until "$seconds" "$what to end after SIGTERM" pid_gone "$pid"; then
        kill -KILL "$pid" 2>/dev/null
        wait_until 10 "$what to end after SIGKILL" pid_gone "$pid"
    fi
    wait "$pid" 2>/dev/null || true
}

# sandbox_start_daemon WHAT LOG READY INPUT COMMAND...: starts COMMAND in the background, with
# INPUT on its standard input through a pipe (a password given so is in no file) and its output
# added to LOG, and waits up to ORV_SANDBOX_WAIT_S seconds (60) until READY succeeds.
# SANDBOX_DAEMON_PID is then its process. A daemon can die while it starts on a busy machine for
# reasons of its own; one that ends before it is ready is started once more, and standard error
# says so with what it wrote. A second end, or a wait that runs out, ends the script with status
# 1, saying what the daemon wrote.
SANDBOX_DAEMON_PID=""
sandbox_start_daemon() {
    local what=$1 log=$2 ready=$3 input=$4 try start status
    shift 4
    for try in first second; do
        start=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))
        printf '%s' "$input" | "$@" >>"$log" 2>&1 &
        SANDBOX_DAEMON_PID=$!
        wait_until "${ORV_SANDBOX_WAIT_S:-60}" "$what to come up" \
            sandbox_daemon_ready_or_gone "$ready" && ! pid_gone "$SANDBOX_DAEMON_PID" && return 0
        if ! pid_gone "$SANDBOX_DAEMON_PID"; then
            echo "what $what wrote:"
            cat "$log"
            exit 1
        fi
        status=0
        wait "$SANDBOX_DAEMON_PID" 2>/dev/null || status=$?
        if [[ $try == first ]]; then
            {
                echo "note: $what ended (status $status) before it came up, and is started once more; what it wrote:"
                tail -c "+$start" "$log" | sed 's/^/    /'
            } >&2
        else
            echo "$what ended before it came up, a second time (status $status); what it wrote:"
            cat "$log"
            exit 1
        fi
    done
}

sandbox_daemon_ready_or_gone() { pid_gone "$SANDBOX_DAEMON_PID" || "$1"; }
fi

# build_locales DIR NAME:SOURCE:CHARMAP...: builds each locale into DIR (for LOCPATH), so that a
# test needs none of the machine's own and changes none; -c builds one whose character set cannot
# hold every character of its source all the same. Fails, naming it, when one was not built.
build_locales() {
    local dir=$1 entry name
    shift
    command -v localedef >/dev/null && [[ -d /usr/share/i18n/locales ]] ||
        { echo "localedef and the locale sources (package locales) are needed"; return 1; }
    mkdir -p "$dir"
    for entry in "$@"; do
        IFS=: read -r name source charmap <<<"$entry"
        localedef -c -i "$source" -f "$charmap" "$dir/$name" >/dev/null 2>&1
        [[ -e "$dir/$name/LC_CTYPE" ]] || { echo "localedef made no $name"; return 1; }
    done
}
