# A private Secret Service (sourced, not run), for the end-to-end tests and the walk-through.
#
# sandbox_start [--bus-only] makes a temporary HOME with its own XDG folders, starts a private
# D-Bus session bus in it and, unless --bus-only, a gnome-keyring-daemon with its secrets
# component and a login keyring that is created and unlocked with a throwaway password. The
# user's own session bus and keyring are never touched: every variable that could lead to them
# is replaced or removed. sandbox_stop stops everything started and removes the folder; it runs
# by itself when the script ends.
#
# sandbox_lock_keyring locks the default collection, sandbox_unlock_keyring opens it again.
# After sandbox_start: SANDBOX_ROOT (the temporary folder, HOME is inside it), SANDBOX_KEYRING_PID,
# and the environment points at the private bus.

# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SANDBOX_ROOT=""
SANDBOX_BUS_PID=""
SANDBOX_KEYRING_PID=""
# The password of the sandbox's login keyring: a throwaway, the same for every start of the daemon.
SANDBOX_UNLOCK="sandbox-unlock-$$"

sandbox_require() {
    need_tools "dbus, gnome-keyring, libsecret-tools, coreutils" \
        dbus-daemon dbus-send gnome-keyring-daemon secret-tool stdbuf || exit 1
}

# Both daemons have ended when it returns, so that nothing of the sandbox outlives it. A daemon
# stopped with SIGSTOP is let go on first, or it could not see its SIGTERM.
sandbox_stop() {
    local pid
    for pid in $SANDBOX_KEYRING_PID $SANDBOX_BUS_PID; do kill -CONT "$pid" 2>/dev/null; done
    [[ -n "$SANDBOX_KEYRING_PID" ]] && stop_pid 10 "the private keyring daemon" "$SANDBOX_KEYRING_PID"
    [[ -n "$SANDBOX_BUS_PID" ]] && stop_pid 10 "the private session bus" "$SANDBOX_BUS_PID"
    SANDBOX_KEYRING_PID="" SANDBOX_BUS_PID=""
    [[ -n "$SANDBOX_ROOT" ]] && rm -rf "$SANDBOX_ROOT"
    SANDBOX_ROOT=""
}

# The probes of the daemon's start. gnome-keyring-daemon takes its name on the bus before it is
# ready to tell callers apart: a property of a collection read in that moment finds no record of
# the caller, and the daemon aborts on the answer it cannot give. So the bus is asked first whether
# the name is owned, then the daemon answers a search (which it refuses, never aborts on, while it
# knows no caller) and resolves the default alias; only then is a property read. Each probe waits
# for its answer as long as the whole wait may last: a probe that gave up and went would leave the
# daemon a question from a caller that is gone.
sandbox_probe() {
    dbus-send --session --print-reply --reply-timeout=$((${ORV_SANDBOX_WAIT_S:-60} * 1000)) "$@" 2>/dev/null
}

sandbox_service_named() {
    sandbox_probe --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'
}

# The name is owned and its owner answers a search for nothing in particular.
sandbox_service_answers() {
    sandbox_service_named &&
        sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets \
            org.freedesktop.Secret.Service.SearchItems dict:string:string: >/dev/null
}

# The object path of the default collection, or "/" while there is none.
sandbox_default_path() {
    sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.ReadAlias string:default |
        sed -n 's/.*object path "\(.*\)".*/\1/p'
}

sandbox_default_unlocked() {
    local path
    sandbox_service_answers || return 1
    path=$(sandbox_default_path)
    [[ -n "$path" && "$path" != / ]] || return 1
    sandbox_probe --dest=org.freedesktop.secrets "$path" org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.Secret.Collection string:Locked | grep -q 'boolean false'
}

sandbox_start() {
    sandbox_require
    SANDBOX_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-sandbox.XXXXXX") ||
        { echo "no sandbox folder could be made in ${TMPDIR:-/tmp}"; exit 1; }
    on_exit sandbox_stop
    sandbox_home "$SANDBOX_ROOT"

    # No service folders: nothing is started on demand, so no prompter, no second keyring and
    # nothing from the machine's own session set-up can join this bus.
    cat >"$SANDBOX_ROOT/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$SANDBOX_ROOT/run/bus</listen>
  <auth>EXTERNAL</auth>
  <!-- A desktop session bus's limits. The built-in ones are a system bus's: 128 replies in
       flight per connection, which a search over a few hundred items already exceeds. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

    if ! dbus-daemon --config-file="$SANDBOX_ROOT/bus.conf" --fork --print-address=1 \
        --print-pid=1 >"$SANDBOX_ROOT/bus.info"; then
        echo "the private session bus did not start"
        exit 1
    fi
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$SANDBOX_ROOT/bus.info")
    SANDBOX_BUS_PID=$(sed -n 2p "$SANDBOX_ROOT/bus.info")
    export DBUS_SESSION_BUS_ADDRESS

    [[ "${1:-}" == "--bus-only" ]] && return 0

    sandbox_keyring_daemon
}

# Starts the keyring daemon. --unlock reads the password of the login keyring from standard input
# and creates the keyring with it (or opens the one the sandbox already has); the keyring becomes
# the default collection. The password comes through a pipe, which the daemon reads whenever it
# gets to run; it is in no file.
sandbox_keyring_daemon() {
    sandbox_start_daemon "the private keyring daemon" "$SANDBOX_ROOT/keyring.log" \
        sandbox_default_unlocked "$SANDBOX_UNLOCK" \
        gnome-keyring-daemon --foreground --unlock --components=secrets
    SANDBOX_KEYRING_PID=$SANDBOX_DAEMON_PID
}

# Unlocks the default collection again, as logging in would: the daemon is started anew on the
# keyring it wrote, with its password. Nothing else of the sandbox changes.
sandbox_unlock_keyring() {
    stop_pid 10 "the private keyring daemon" "$SANDBOX_KEYRING_PID"
    sandbox_keyring_daemon
}

# sandbox_second_keyring: stops the keyring daemon, copies the login keyring as it is now to the
# keyring "Other" and starts the daemon again, which unlocks only the login keyring: "Other" is
# then locked, and holds the same items under the same password. Fails when the daemon does not
# come back unlocked.
sandbox_second_keyring() {
    stop_pid 10 "the private keyring daemon" "$SANDBOX_KEYRING_PID"
    local keyrings=$XDG_DATA_HOME/keyrings
    LC_ALL=C sed '0,/Login/s//Other/' "$keyrings/login.keyring" >"$keyrings/other.keyring"
    chmod 600 "$keyrings/other.keyring"
    sandbox_keyring_daemon
}

# Locks the default collection, as a screen lock or a timeout would.
sandbox_lock_keyring() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.Lock \
        array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
}
