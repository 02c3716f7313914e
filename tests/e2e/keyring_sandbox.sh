# A private Secret Service for the end-to-end scripts (sourced, after e2e_lib.sh).
#
# sandbox_start [--bus-only] makes a temporary HOME with its own XDG folders, starts a private
# D-Bus session bus in it and, unless --bus-only, a gnome-keyring-daemon with its secrets
# component and a login keyring that is created and unlocked with a throwaway password. The
# user's own session bus and keyring are never touched: every variable that could lead to them
# is replaced or removed. Everything started is stopped, and the folder removed, when the
# script ends.
#
# After sandbox_start: SANDBOX_ROOT (the temporary folder, HOME is inside it), and the
# environment points at the private bus.

SANDBOX_ROOT=""
SANDBOX_BUS_PID=""
SANDBOX_KEYRING_PID=""

sandbox_require() {
    local tool missing=()
    for tool in dbus-daemon dbus-send gnome-keyring-daemon secret-tool stdbuf; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    if ((${#missing[@]})); then
        echo "missing tools: ${missing[*]} (Debian packages dbus, gnome-keyring, libsecret-tools, coreutils)"
        exit 1
    fi
}

sandbox_stop() {
    [[ -n "$SANDBOX_KEYRING_PID" ]] && kill "$SANDBOX_KEYRING_PID" 2>/dev/null && wait "$SANDBOX_KEYRING_PID" 2>/dev/null
    [[ -n "$SANDBOX_BUS_PID" ]] && kill "$SANDBOX_BUS_PID" 2>/dev/null
    SANDBOX_KEYRING_PID="" SANDBOX_BUS_PID=""
    [[ -n "$SANDBOX_ROOT" ]] && rm -rf "$SANDBOX_ROOT"
    SANDBOX_ROOT=""
}

# Runs "$@" until it succeeds, a bounded number of times; the daemons need a moment to come up.
sandbox_poll() {
    local tries
    for ((tries = 0; tries < 200; tries++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

sandbox_default_unlocked() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q 'boolean false'
}

sandbox_start() {
    sandbox_require
    SANDBOX_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-sandbox.XXXXXX")
    e2e_on_exit sandbox_stop
    mkdir -p "$SANDBOX_ROOT"/{home,run,data,config,cache}
    chmod 700 "$SANDBOX_ROOT/run"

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

    unset DBUS_SESSION_BUS_ADDRESS DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE \
        GNOME_KEYRING_CONTROL GNOME_KEYRING_PID SSH_AUTH_SOCK DISPLAY WAYLAND_DISPLAY \
        SECRET_SERVICE_BUS_NAME XDG_DATA_DIRS XDG_CONFIG_DIRS XDG_SESSION_ID
    export HOME="$SANDBOX_ROOT/home" XDG_RUNTIME_DIR="$SANDBOX_ROOT/run" \
        XDG_DATA_HOME="$SANDBOX_ROOT/data" XDG_CONFIG_HOME="$SANDBOX_ROOT/config" \
        XDG_CACHE_HOME="$SANDBOX_ROOT/cache"

    if ! dbus-daemon --config-file="$SANDBOX_ROOT/bus.conf" --fork --print-address=1 \
        --print-pid=1 >"$SANDBOX_ROOT/bus.info"; then
        echo "the private session bus did not start"
        exit 1
    fi
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$SANDBOX_ROOT/bus.info")
    SANDBOX_BUS_PID=$(sed -n 2p "$SANDBOX_ROOT/bus.info")
    export DBUS_SESSION_BUS_ADDRESS

    [[ "${1:-}" == "--bus-only" ]] && return 0

    # --unlock reads the password of the login keyring from standard input and creates the
    # keyring with it; the keyring becomes the default collection.
    printf '%s' "sandbox-unlock-$$" >"$SANDBOX_ROOT/unlock"
    gnome-keyring-daemon --foreground --unlock --components=secrets \
        <"$SANDBOX_ROOT/unlock" >"$SANDBOX_ROOT/keyring.log" 2>&1 &
    SANDBOX_KEYRING_PID=$!
    rm -f "$SANDBOX_ROOT/unlock"
    if ! sandbox_poll sandbox_default_unlocked; then
        echo "the private keyring did not come up unlocked:"
        cat "$SANDBOX_ROOT/keyring.log"
        exit 1
    fi
}

# Locks the default collection, as a screen lock or a timeout would.
sandbox_lock_keyring() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.Lock \
        array:objpath:/org/freedesktop/secrets/collection/login >/dev/null
}

# ---- Looking into the vault with secret-tool, independently of the command ----------------------

ORV_SCHEMA=org.orvane.Security.DefaultLogon

# vault_items [ATTRIBUTE VALUE]...: one line "system=S user=U label=L" per item of the command's
# schema that has these attributes, sorted. Attribute lines come on standard error, the rest on
# standard output: unbuffered, they arrive in order. In a UTF-8 locale, so that names outside
# ASCII show as they are stored.
vault_items() {
    LC_ALL=C.UTF-8 stdbuf -o0 secret-tool search --all xdg:schema "$ORV_SCHEMA" "$@" 2>&1 | awk '
        function flush() { if (open) print "system=" sys " user=" usr " label=" lab; open = 0 }
        /^\[/ { flush(); open = 1; sys = usr = lab = "" }
        /^label = / { lab = substr($0, 9) }
        /^attribute\.system = / { sys = substr($0, 20) }
        /^attribute\.user = / { usr = substr($0, 18) }
        END { flush() }' | sort
}

# vault_secret FILE ATTRIBUTE VALUE...: writes the exact secret bytes of the matching item to FILE.
vault_secret() {
    local file=$1
    shift
    secret-tool lookup "$@" >"$file"
}
