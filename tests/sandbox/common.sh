# Shared by the sandboxes and the scripts that use them (sourced, not run): commands run on every
# way out of the script, and waits that end.
#
#   on_exit COMMAND              COMMAND (a shell string) runs when the script ends, however it
#                                ends; the last added runs first
#   wait_until SECONDS WHAT CMD  runs CMD until it succeeds, for at most SECONDS
#   wait_pid SECONDS WHAT PID    waits for a process of the script's own to end; gives its status
#   pid_gone PID                 succeeds when the process has ended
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
fi
