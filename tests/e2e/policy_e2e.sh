#!/usr/bin/env bash
# The administrator's policy file: function 4301 turned off, or a file that cannot be understood,
# ends every run with exit code 20, shows nothing and stores nothing.
#
# Needs ORV_POLICY_FILE (the path built into the library) and ORV_BUILD_DIR: the file is written
# only when it lies inside the build tree, never at a path of the machine's own.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
source "$here/policy_lib.sh"

policy_take_path
sandbox_start
# A file the library refuses is logged: into a file of this test, not the machine's log.
capture_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-syslog.XXXXXX")
on_exit 'unset LD_PRELOAD; rm -rf "$capture_dir"'
syslog_capture_start "$capture_dir" || exit 1
export LD_PRELOAD=$SYSLOG_CAPTURE_LIB

orv kept /u keeper /p Pw-Hyg-Kept-9081
stored=$(vault_items)

# name | file content
refusals=(
    "4301 turned off|# no default logons here"$'\n'"4301 = 0"
    "4301 off among others| 12 = 1"$'\n'"4301=0   # off"$'\n'"99 = 0"
    "a file that cannot be parsed|4301 : off"
    "an empty number|= 0"
)
for row in "${refusals[@]}"; do
    printf '%s\n' "${row#*|}" >"$policy"
    for argline in "sys1 /u user1 /p Pw-Hyg-Refused-5150" "kept /c" "/c" "/?" ""; do
        case_name "${row%%|*}: orvlogon $argline"
        read -r -a args <<<"$argline"
        orv "${args[@]}"
        expect_run 20 "" ""
        check "items" "$stored" "$(vault_items)"
    done
done

# A file that turns off other functions only, or turns 4301 back on, leaves the command working.
for content in "4302 = 0" "4301 = 0"$'\n'"4301 = 1" "# comments only"; do
    case_name "allowed by: $(printf '%q' "$content")"
    printf '%s\n' "$content" >"$policy"
    orv sys2 /u user2 /p Pw-Hyg-Allowed-2718
    expect_run 0 "$MSG_1441" ""
    orv sys2 /c
    expect_run 0 "$MSG_1463" ""
done
check "items" "$stored" "$(vault_items)"

# One reading of the policy file per run: the availability of the command and the vault's choice
# both come from it, whether a file is there or not.
if strace -f -qq -o /dev/null true 2>/dev/null; then
    traces=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-traces.XXXXXX")
    on_exit "rm -rf '$traces'"
    for content in "-" "4302 = 0\nvault = secret-service"; do
        rm -f "$policy"
        [[ $content == - ]] || printf '%b\n' "$content" >"$policy"
        # what the run does | its arguments
        for row in "a set|sys3 /u user3 /p Pw-Hyg-Once-4412" "a clear|sys3 /c" "a clear all|/c"; do
            case_name "policy <$content>: ${row%%|*} opens the file once"
            read -r -a args <<<"${row#*|}"
            e2e_remember_secrets "${args[@]}"
            # Only the opening calls are traced: the command line, which holds the password, is
            # not. The leak check of a sanitized build cannot run under a tracer: it is left out
            # of these runs only.
            ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
                strace -f -qq -e trace=open,openat -o "$traces/trace" "$ORVLOGON" "${args[@]}" \
                >"$E2E_RUNS/traced.out" 2>"$E2E_RUNS/traced.err" </dev/null
            check "exit code" 0 "$?"
            check "opens of the policy file" 1 "$(grep -cF "\"$policy\"" "$traces/trace")"
        done
    done
else
    echo "note: strace is missing or may not trace here; the opens of the policy file are not counted"
fi

e2e_finish
