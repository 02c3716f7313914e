#!/usr/bin/env bash
# Where another process looks for a password while the command runs: its command line
# (/proc/PID/cmdline, readable by every user), its core file, its memory. The command is held
# mid-run, either inside its vault call (the Secret Service stopped) or at its first message
# (the stream it writes to is a full pipe), and looked at from outside.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
command=$(realpath "$ORVLOGON")

long_password="Pw-Hyg-long-$(printf 'x%.0s' {1..250})"   # 262 bytes: refused with 1422

# until_true SECONDS WHAT TEST...: wait_until, and a failure of the case when it runs out.
until_true() {
    local seconds=$1 what=$2
    shift 2
    wait_until "$seconds" "$what" "$@" || { fail "no $what within $seconds s"; return 1; }
}

# Blocked in a write to a full pipe. Where the kernel does not show this user where the process
# waits (it may not, for a process that keeps others out), a single-threaded process that
# sleeps is taken as blocked: it has nothing else to wait for.
blocked_in_write() {
    local wchan
    wchan=$(cat "/proc/$1/wchan" 2>/dev/null) || return 1
    [[ $wchan == *pipe_write* ]] && return 0
    [[ $wchan == 0 ]] && grep -q '^State:.S' "/proc/$1/status"
}
# Inside the vault call: the Secret Service client's threads have started.
in_vault_call() {
    local threads
    threads=$(sed -n 's/^Threads:\t*//p' "/proc/$1/status" 2>/dev/null)
    [[ -n $threads && $threads -ge 2 ]]
}

# A pipe with no room left: every write to it blocks until it is read.
full_pipe() {
    local fd
    mkfifo "$1"
    exec {fd}<>"$1"
    HOLD_FDS+=("$fd")
    dd if=/dev/zero of="/dev/fd/$fd" bs=4096 count=4096 oflag=nonblock 2>/dev/null
    dd if=/dev/zero of="/dev/fd/$fd" bs=1 count=65536 oflag=nonblock 2>/dev/null
}
HOLD_FDS=()
release_pipes() {
    local fd
    for fd in "${HOLD_FDS[@]}"; do exec {fd}>&-; done
    HOLD_FDS=()
}

# hold NAME STREAM ARG...: starts the command with STREAM (out or err) a full pipe, and waits
# until it blocks in its first message there; sets BG_PID. Standard input is closed, the other
# stream kept as NAME.out or NAME.err. $RUNNER, if set, goes before the command.
hold() {
    local name=$1 stream=$2 pipe=$E2E_RUNS/$1.pipe
    shift 2
    e2e_remember_secrets "$@"
    full_pipe "$pipe"
    if [[ $stream == out ]]; then
        ${RUNNER:-} "$command" "$@" >"$pipe" 2>"$E2E_RUNS/$name.err" </dev/null &
    else
        ${RUNNER:-} "$command" "$@" 2>"$pipe" >"$E2E_RUNS/$name.out" </dev/null &
    fi
    BG_PID=$!
    until_true 20 "block of the command in its first message (case $name)" blocked_in_write "$BG_PID"
}

# The command line of PID as another process reads it, one argument a line.
command_line() { tr '\0' '\n' <"/proc/$1/cmdline"; }

# check_no_password PID SEEN PASSWORD...: PID's command line shows SEEN (so it was read at all)
# and none of the passwords. A failure names a password by its place, never by its text.
check_no_password() {
    local line=$(command_line "$1") seen=$2 i=0 pw
    shift 2
    check_contains "the command line read" "$seen" "$line"
    for pw in "$@"; do
        i=$((i + 1))
        check "password $i of the case in the command line" no \
            "$([[ $line == *"$pw"* ]] && echo yes || echo no)"
    done
}

# check_wiped_shape PID ARG...: after the program's name, PID's command line is ARG... with every
# byte of each argument after a "/p" a zero, in its place: the overwrite keeps each argument's
# size, so a password's length stays visible (docs/using.md says so). A failure gives sizes,
# never the bytes read.
check_wiped_shape() {
    local pid=$1 want="" prev="" word seen
    shift
    for word in "$@"; do
        if [[ ${prev,,} == /p ]]; then want+=$(printf '|%.0s' $(seq "${#word}")); else want+=$word; fi
        want+='|'
        prev=$word
    done
    seen=$(tr '\0' '|' <"/proc/$pid/cmdline")
    seen=${seen#*|}
    if [[ $seen == "$want" ]]; then pass; else
        fail "the command line is not its arguments with each password's bytes zero" \
             "(${#seen} bytes where ${#want} were expected)"
    fi
}

# finish PID: ends a held run (it has been looked at) and waits for it.
finish() {
    stop_pid 10 "the held run" "$1"
    release_pipes
}

# Held at the message that ends the run: a password refused, replaced, not used, never read.
#   name | stream | seen | passwords (space-separated) | arguments...
held_at_message=(
    "refused as too long|err|HELD1|$long_password|HELD1 /u u /p $long_password"
    "replaced, then a refused argument|err|HELD2|Pw-Hyg-first Pw-Hyg-second|HELD2 /p Pw-Hyg-first /p Pw-Hyg-second /x"
    "never read after a refused argument|err|HELD3|Pw-Hyg-unread|HELD3 /x /p Pw-Hyg-unread"
    "not read by the usage text|out|/p|Pw-Hyg-usage|? /p Pw-Hyg-usage"
)
held=0
for row in "${held_at_message[@]}"; do
    IFS='|' read -r name stream seen passwords args <<<"$row"
    held=$((held + 1))
    case_name "command line held at its message: $name"
    read -r -a words <<<"$args"
    read -r -a secrets <<<"$passwords"
    if hold "held$held" "$stream" "${words[@]}"; then
        check_no_password "$BG_PID" "$seen" "${secrets[@]}"
        check_wiped_shape "$BG_PID" "${words[@]}"
    fi
    finish "$BG_PID"
done

# Held inside the vault call: the Secret Service does not answer while stopped.
sandbox_start
#   name | passwords | arguments...
held_in_vault=(
    "set|Pw-Hyg-held-set|VAULTHELD1 /u u /p Pw-Hyg-held-set"
    "clear with an unused password|Pw-Hyg-held-clear|VAULTHELD2 /c /p Pw-Hyg-held-clear"
)
for row in "${held_in_vault[@]}"; do
    IFS='|' read -r name passwords args <<<"$row"
    case_name "command line held in the vault call: $name"
    read -r -a words <<<"$args"
    kill -STOP "$SANDBOX_KEYRING_PID"
    orv_bg "vault-$name" "${words[@]}"
    if until_true 20 "vault call of the command (its client threads)" in_vault_call "$BG_PID"; then
        check_no_password "$BG_PID" "${words[0]}" "$passwords"
        check_wiped_shape "$BG_PID" "${words[@]}"
    fi
    kill -CONT "$SANDBOX_KEYRING_PID"
    wait_pid "${ORV_E2E_RUN_S:-300}" "the run held in the vault call" "$BG_PID"
    check "exit code once the vault answers" 0 "$?"
done
sandbox_stop

# No core file and no reading of its memory: a held command is killed with SIGABRT in a folder
# of its own, with core files allowed as far as the shell can allow them. Only a core pattern
# that names a plain file in the current folder shows a core here; another pattern (a pipe to a
# crash collector, an absolute path) is the machine's, and is not changed.
case_name "no core file of a held command"
pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null)
if [[ -n $pattern && $pattern != *'|'* && $pattern != */* ]]; then
    core_dir=$E2E_RUNS/core
    mkdir -p "$core_dir"
    ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
    pushd "$core_dir" >/dev/null || exit 1
    hold core err CORE /u u /p Pw-Hyg-core /x
    # SIGABRT, as a failed assertion sends it: it dumps core, and no sanitizer takes it over.
    kill -ABRT "$BG_PID"
    wait_pid 20 "the held command after SIGABRT" "$BG_PID"
    check "the held command ended by SIGABRT" $((128 + 6)) "$?"
    release_pipes
    popd >/dev/null || exit 1
    ulimit -c 0
    check "core files left in the command's folder" "" "$(ls -A "$core_dir")"
else
    echo "note: core pattern '$pattern' is not a file of the current folder; core file not checked"
fi

# Not dumpable: the kernel then gives the process's /proc files to root, and no process of the
# same user may read its memory. Run as a user other than root, so that the owner tells.
case_name "a held command keeps other processes of its user out"
RUNNER=""
if [[ $(id -u) -eq 0 ]]; then
    if setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x "$command" 2>/dev/null; then
        RUNNER="setpriv --reuid=65534 --regid=65534 --clear-groups --"
    else
        RUNNER=none
    fi
fi
if [[ $RUNNER == none ]]; then
    echo "note: the build folder is not open to another user; the dumpable flag not checked"
else
    if hold dumpable err DUMPABLE /u u /p Pw-Hyg-dumpable /x; then
        check "user of the held command is not root" 1 \
            "$(awk '/^Uid:/ { print ($2 != 0) }' "/proc/$BG_PID/status")"
        check "owner of its /proc files (root when it is not dumpable)" 0 \
            "$(stat -c %u "/proc/$BG_PID/status")"
    fi
    finish "$BG_PID"
fi
RUNNER=""

e2e_finish
