#!/usr/bin/env bash
# With DBUS_SESSION_BUS_ADDRESS unset, the session bus is found where GDBus (and so secret-tool)
# finds it: the socket at $XDG_RUNTIME_DIR/bus, as in a systemd user session reached over SSH.
# Set, read and clear reach the private keyring there; anything at that path that is not a
# socket is no bus.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"
sandbox_start
check "the sandbox's bus is at \$XDG_RUNTIME_DIR/bus" "unix:path=$XDG_RUNTIME_DIR/bus" \
    "${DBUS_SESSION_BUS_ADDRESS%%,*}"
unset DBUS_SESSION_BUS_ADDRESS

case_name "set, read and clear with only \$XDG_RUNTIME_DIR/bus"
orv runbus /u user1 /p Pw-Hyg-Runtime-1
expect_run 0 "$MSG_1441" ""
check "items, as secret-tool finds them there" \
    "system=RUNBUS user=USER1 label=Orvane default logon for RUNBUS" "$(vault_items system RUNBUS)"
check "the library's read" "USER1 same" "$(printf '%s' Pw-Hyg-Runtime-1 | "$LOGONREAD" RUNBUS)"
orv runbus /c
expect_run 0 "$MSG_1463" ""
check "items after clearing" "" "$(vault_items system RUNBUS)"

case_name "a file at \$XDG_RUNTIME_DIR/bus that is not a socket is no bus"
runtime=$XDG_RUNTIME_DIR
export XDG_RUNTIME_DIR=$SANDBOX_ROOT/not-a-bus
mkdir -p "$XDG_RUNTIME_DIR"
: >"$XDG_RUNTIME_DIR/bus"
orv runbus /u user1 /p Pw-Hyg-Runtime-1
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set, and $XDG_RUNTIME_DIR/bus, which is \$XDG_RUNTIME_DIR/bus, is no socket of this user's)" "$RUN_ERR"
export XDG_RUNTIME_DIR=$runtime
E2E_SECRETS+=(Pw-Hyg-Runtime-1)

e2e_finish
