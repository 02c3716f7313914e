#!/usr/bin/env bash
# Output that cannot be written: a pipe whose reader has gone, or a full device. The command must
# neither be killed by the signal of a broken pipe nor change its exit code: what it did stands,
# only the text is lost.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-streams.XXXXXX")
on_exit 'rm -rf "$work"'
bound=10

# Opens descriptor 4 as the writing end of a pipe that nobody reads: a FIFO opened for reading
# and writing (which does not wait), then for writing, then its reading end closed.
open_broken_pipe() {
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
}

# broken_run STREAM ARG...: runs the command with STREAM (out, err or both) going into a broken
# pipe and the other to a file; sets RUN_RC.
broken_run() {
    local stream=$1
    shift
    open_broken_pipe
    case $stream in
        out) timeout -k 2 "$bound" "$ORVLOGON" "$@" >&4 2>"$work/err" </dev/null ;;
        err) timeout -k 2 "$bound" "$ORVLOGON" "$@" 2>&4 >"$work/out" </dev/null ;;
        both) timeout -k 2 "$bound" "$ORVLOGON" "$@" >&4 2>&4 </dev/null ;;
        full) timeout -k 2 "$bound" "$ORVLOGON" "$@" >/dev/full 2>/dev/full </dev/null ;;
    esac
    RUN_RC=$?
    exec 4>&-
}

# The usage text and every kind of refusal, with the exit code each has when its output can be
# written, checked first below. "/d" reads the provider list of a Wine prefix that is not there.
# name | exit code | arguments
cases=(
    "usage text|0|"
    "usage text, /?|0|/?"
    "argument error 87|20|sys1 /x"
    "user ID missing 1442|20|sys1 /u"
    "password too long 1422|20|sys1 /p $(printf 'q%.0s' $(seq 300))"
    "provider listing without a prefix|20|/d"
)
export WINEPREFIX=$work/no-such-prefix
for row in "${cases[@]}"; do
    IFS='|' read -r name rc argline <<<"$row"
    read -r -a args <<<"$argline"
    case_name "$name, output written"
    orv "${args[@]}"
    check "exit code" "$rc" "$RUN_RC"
    for stream in out err both full; do
        case_name "$name, $stream into a stream that takes nothing"
        broken_run "$stream" "${args[@]}"
        check "exit code" "$rc" "$RUN_RC"
    done
done

# A store whose confirmation cannot be shown is still done and still succeeds.
sandbox_start
for stream in out both full; do
    case_name "set, then clear, with the confirmation going $stream into a stream that takes nothing"
    e2e_remember_secrets /p Pw-Hyg-Streams-3141
    broken_run "$stream" streams1 /u user1 /p Pw-Hyg-Streams-3141
    check "set: exit code" 0 "$RUN_RC"
    check "the logon is stored" "system=STREAMS1 user=USER1 label=Orvane default logon for STREAMS1" \
        "$(vault_items)"
    broken_run "$stream" streams1 /c
    check "clear: exit code" 0 "$RUN_RC"
    check "the logon is gone" "" "$(vault_items)"
done

e2e_finish
