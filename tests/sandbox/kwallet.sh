# KWallet as a private Secret Service (sourced, not run), for the end-to-end tests.
#
# kw_sandbox_start makes a temporary HOME with its own XDG folders, a private D-Bus session bus
# (keyring.sh's, without its keyring daemon) and kwalletd5 on it with its Secret Service API on
# and one wallet, "kdewallet", the default collection, opened and unlocked. Nobody types
# anything: kwalletd5 is started as a login starts it (kwallet_login.py), with a random key for
# the wallet through a pipe, and makes the wallet with it on its first start; the key is in no
# file. No display: Qt draws kwalletd5's windows off screen, so a window it opens (a password
# it asks for) is never seen, and nobody answers it. The user's own bus, display and wallets are
# never touched.
# kw_sandbox_lock locks the wallet, kw_sandbox_unlock opens it again. kw_sandbox_stop stops
# kwalletd5 and the bus and removes the folder; it is safe to call twice and runs by itself when
# the script ends.
#
# After kw_sandbox_start: SANDBOX_ROOT (HOME is inside it), KW_PID, KW_COLLECTION (the object
# path of the wallet's collection), and the environment points at the private bus.
#
# What kwalletd5 (5.103) does that gnome-keyring does not, as the tests met it:
# - A wallet made by a login's key is not shown as a collection until kwalletd5 starts again,
#   and then as a locked one: the collection's Unlock prompt opens the wallet that the key
#   opened, without a window. A wallet that is not open asks for its password in a window.
# - The session's encryption needs QCA's OpenSSL plugin; without it OpenSession fails
#   (InvalidArgs).
# - About one encrypted session in a hundred goes wrong, whichever client opens it: OpenSession
#   refuses a client's key as shorter than it takes ("Client public key size is invalid"), or
#   a secret sent does not decrypt at the other end: CreateItem makes the item (its attributes,
#   no secret) before it refuses the call (InvalidObjectPath, "Can't find session"), and a
#   secret read comes back as one the client cannot decrypt. A new client gets a new session.
# - Its attributes are kept in the clear beside the wallet (kdewallet_attributes.json), the
#   secrets in the wallet.

# shellcheck source=keyring.sh
. "$(dirname "${BASH_SOURCE[0]}")/keyring.sh"

KW_PID=""
KW_COLLECTION=""
KW_KEY=""
KW_LOGIN="$(dirname "${BASH_SOURCE[0]}")/kwallet_login.py"

# The OpenSSL plugin of QCA is a library, not a tool: it is looked for where Debian puts it.
kw_sandbox_require() {
    need_tools "libkf5wallet-bin, python3, dbus, libsecret-tools" \
        kwalletd5 python3 dbus-daemon dbus-send secret-tool || return 1
    compgen -G "/usr/lib/*/qca-qt5/crypto/libqca-ossl.so" >/dev/null && return 0
    echo "missing: QCA's OpenSSL plugin, libqca-ossl.so (Debian package libqca-qt5-2-plugins)"
    return 1
}

kw_sandbox_stop() {
    [[ -n "$KW_PID" ]] && kill -CONT "$KW_PID" 2>/dev/null
    [[ -n "$KW_PID" ]] && stop_pid 10 "kwalletd5" "$KW_PID"
    KW_PID="" KW_COLLECTION="" KW_KEY=""
    sandbox_stop
}

kw_wallet_file() { printf '%s/kwalletd/kdewallet.kwl\n' "$XDG_DATA_HOME"; }

# A wallet file of less than 60 bytes is no wallet to kwalletd5; it writes the whole file at once.
kw_wallet_made() { (($(stat -c %s "$(kw_wallet_file)" 2>/dev/null || echo 0) >= 60)); }

kw_collection_locked() {
    sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets/aliases/default \
        org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked
}

# The default collection answers on the bus, unlocked. While it is locked, its Unlock prompt is
# run (it completes without a window, the wallet being open), and the next probe looks again.
kw_up() {
    local path prompt
    sandbox_service_named || return 1
    path=$(sandbox_default_path)
    [[ -n "$path" && "$path" != / ]] || return 1
    kw_collection_locked | grep -q 'boolean false' && return 0
    prompt=$(sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.Unlock "array:objpath:$path" |
        sed -n 's/.*object path "\(.*\/prompt\/.*\)".*/\1/p')
    [[ -n "$prompt" ]] && sandbox_probe --dest=org.freedesktop.secrets "$prompt" \
        org.freedesktop.Secret.Prompt.Prompt string: >/dev/null
    return 1
}

# Starts kwalletd5 with the wallet's key (through a pipe) and waits until READY. Its settings
# are the sandbox's alone: no kwalletrc of the machine's (in /etc/xdg) is read beside them.
kw_daemon() {
    sandbox_start_daemon "kwalletd5" "$SANDBOX_ROOT/kwalletd.log" "$1" "$KW_KEY"$'\n' \
        env QT_QPA_PLATFORM=offscreen XDG_CONFIG_DIRS="$SANDBOX_ROOT/config-dirs" \
        python3 "$KW_LOGIN" "$SANDBOX_ROOT/run"
    KW_PID=$SANDBOX_DAEMON_PID
}

# Locks the wallet, as a screen lock or KWallet's own time-out would: kwalletd5 closes it.
# Returns once the collection says it is locked.
kw_sandbox_lock() {
    sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.Lock "array:objpath:$KW_COLLECTION" >/dev/null &&
        wait_until "${ORV_SANDBOX_WAIT_S:-60}" "the wallet to be locked" kw_locked
}

kw_locked() { kw_collection_locked | grep -q 'boolean true'; }

# Opens the wallet again, as logging in would: kwalletd5 is started anew with the wallet's key.
# Nothing else of the sandbox changes.
kw_sandbox_unlock() {
    stop_pid 10 "kwalletd5" "$KW_PID"
    kw_daemon kw_up
}

kw_sandbox_start() {
    kw_sandbox_require || exit 1
    sandbox_start --bus-only
    on_exit kw_sandbox_stop
    KW_KEY=$(od -An -N56 -tx1 /dev/urandom | tr -d ' \n')
    mkdir -p "$XDG_CONFIG_HOME" "$SANDBOX_ROOT/config-dirs"
    # One wallet, kept open, that asks no application whether it may be used; no first-use
    # wizard, no wallet manager.
    cat >"$XDG_CONFIG_HOME/kwalletrc" <<'INI'
[Wallet]
Enabled=true
First Use=false
Default Wallet=kdewallet
Use One Wallet=true
Leave Open=true
Close When Idle=false
Prompt on Open=false
Launch Manager=false

[org.freedesktop.secrets]
apiEnabled=true
INI
    # The first start makes the wallet; the second shows it as the default collection.
    kw_daemon kw_wallet_made
    stop_pid 10 "kwalletd5" "$KW_PID"
    kw_daemon kw_up
    KW_COLLECTION=$(sandbox_default_path)
}
