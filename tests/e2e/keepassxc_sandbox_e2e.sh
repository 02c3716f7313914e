#!/usr/bin/env bash
# The private KeePassXC of the end-to-end tests: secret-tool stores, finds, reads and clears an
# item in it; a second sandbox beside it is its own (KeePassXC allows one instance per TMPDIR);
# no password is in a file of it in the clear; and nothing of it is left once it stops.
# Skipped (77) where KeePassXC or Xvfb is not installed.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keepassxc.sh"

if [[ "${1:-}" == --second ]]; then
    # The second sandbox: stores an item of its own and says what it reads back.
    kpx_sandbox_start >&2
    printf 'second' | secret-tool store --label=second system SECOND user U2
    secret-tool lookup system SECOND
    exit
fi
if ! kpx_sandbox_require; then
    echo "skipped"
    exit 77
fi

kpx_sandbox_start
secret="Pw-Hyg-Kpx sandbox $$ *"
E2E_SECRETS+=("$secret")

case_name "secret-tool against KeePassXC"
printf '%s' "$secret" | secret-tool store --label="label one" xdg:schema "$ORV_SCHEMA" \
    system SYS1 user USER1
check "store" 0 "$?"
if cmp -s <(printf '%s' "$secret") <(secret-tool lookup system SYS1); then pass; else
    fail "the secret read back differs"
fi
check "search" "system=SYS1 user=USER1 label=label one" "$(vault_items system SYS1)"
secret-tool clear system SYS1
check "clear" 0 "$?"
check "search after clear" "" "$(vault_items system SYS1)"
check "lookup after clear" "" "$(secret-tool lookup system SYS1)"

case_name "a second sandbox beside it is its own"
printf '%s' "$secret" | secret-tool store --label=first system FIRST user U1
check "what the second stored and read" "second" "$(bash "$0" --second 2>"$E2E_RUNS/second.err")"
check "the second sandbox's item is not in the first" "" "$(secret-tool lookup system SECOND)"
check "the first sandbox's item is still there" "$secret" "$(secret-tool lookup system FIRST)"

case_name "no password in a file of the sandbox"
check "stored password" "" "$(grep -rlF -e "$secret" "$SANDBOX_ROOT" 2>/dev/null)"
check "database password" "" "$(grep -rlF -e "sandbox-unlock-$$" "$SANDBOX_ROOT" 2>/dev/null)"

case_name "nothing is left once it stops"
keepassxc_pid=$KPX_PID xvfb_pid=$KPX_XVFB_PID root=$SANDBOX_ROOT
x_socket="/tmp/.X11-unix/X${KPX_DISPLAY#:}"
check "the X socket while it runs" yes "$([[ -S "$x_socket" ]] && echo yes)"
# Another test's display may take the freed number at once: the socket left is this one only if
# it is the same file.
x_socket_id=$(stat -c %i-%W "$x_socket" 2>/dev/null)
kpx_sandbox_stop
check "KeePassXC" 0 "$(pid_gone "$keepassxc_pid"; echo $?)"
check "Xvfb" 0 "$(pid_gone "$xvfb_pid"; echo $?)"
check "the X socket" "" "$(s=$(stat -c %i-%W "$x_socket" 2>/dev/null) && [[ "$s" == "$x_socket_id" ]] && echo "$x_socket")"
check "the folder" "" "$(ls -d "$root" 2>/dev/null)"
kpx_sandbox_stop
check "stopping twice" 0 "$?"
e2e_finish
