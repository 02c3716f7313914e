# KeePassXC as a private Secret Service (sourced, not run), for the end-to-end tests.
#
# kpx_sandbox_start makes a temporary HOME with its own XDG folders, a private D-Bus session bus
# (keyring.sh's, without its keyring daemon), a private X display (Xvfb) and a fresh KeePassXC
# database made with keepassxc-cli at the smallest key-derivation cost, whose root group is
# exposed as the Secret Service's collection; then KeePassXC itself, with its Secret Service
# integration on and the confirmation of access to a password off, the database opened with a
# throwaway password; with --shipped, with KeePassXC's own defaults for the rest, as a user has it
# who turned the integration on: each client is then asked about before it may use an item that
# it did not make ("Access Request"), which kpx_answer_windows answers from the test (xdotool).
# The user's own bus, display, keyring and KeePassXC are never touched:
# KeePassXC keeps its single-instance lock and socket in TMPDIR, which is the sandbox's for it.
# kpx_sandbox_lock locks the database, kpx_sandbox_unlock opens it again. kpx_sandbox_stop stops KeePassXC, the display and the bus and removes the folder; it is safe to
# call twice and runs by itself when the script ends.
#
# After kpx_sandbox_start: SANDBOX_ROOT (HOME is inside it), KPX_PID, KPX_DISPLAY and
# KPX_XAUTHORITY (the display KeePassXC runs on, for whatever should run as on that desktop),
# KPX_COLLECTION (the object path of the exposed collection), and the environment points at the
# private bus.
#
# What KeePassXC 2.7 does that gnome-keyring does not, as the tests met it:
# - CreateItem and Delete always answer with a prompt, which completes by itself (no window)
#   with these settings; CreateItem with replace=true over an item that another client made
#   (its attributes include the new item's) opens an "Access Request" window instead, which
#   nobody answers here.
# - A locked database lists no items, and the Service's SearchItems waits for the user to
#   unlock it; an unlock prompt that is dismissed leaves its window open.
# - Items get attributes of their own (Title, UserName, URL, Notes, Uuid, Path); a secret that is
#   not text/plain is kept as an attachment, with FDO_SECRETS_CONTENT_TYPE, and given back with
#   its content type (secret-tool lookup then shows nothing); a text/plain secret that is not
#   UTF-8 has each bad byte replaced by U+FFFD.
# - Two clients that delete one item at once make KeePassXC 2.7.4 crash (SIGSEGV): two
#   `secret-tool clear` of one system started together are enough.
# - A deleted item goes to the database's recycle bin (a group inside the exposed one), which no
#   search lists; its secret stays in the database until the bin is emptied.
# - With a window open (a prompt nobody answered), KeePassXC does not heed SIGTERM.
# - As it ships (--shipped): while the database is open, an item is locked (Item.Locked true,
#   listed as locked by SearchItems, Delete refused) for every client but the one that made it;
#   Unlock of it answers with a prompt whose "Access Request" window allows it on Return and
#   denies it on Escape (the prompt then completes as dismissed). Each client is asked anew.
#   A prompt dismissed by its client, or whose client went away, leaves its window open.

# shellcheck source=keyring.sh
. "$(dirname "${BASH_SOURCE[0]}")/keyring.sh"

KPX_PID=""
KPX_XVFB_PID=""
KPX_DISPLAY=""
KPX_XAUTHORITY=""
KPX_COLLECTION=""
KPX_UNLOCK=""

# kpx_answer_windows SECONDS [KEY [SEEN]]: for that long, answers every "Access Request" window on
# the sandbox's display with KEY (Return, the window's default: allow the access; Escape: deny
# it); with SEEN, a file, adds to it the id of each window the first time it answers it. Run it in
# the background beside the runs that ask.
kpx_answer_windows() {
    local end=$((SECONDS + $1)) key=${2:-Return} seen=${3:-} window
    while ((SECONDS < end)); do
        for window in $(kpx_windows 'Access Request'); do
            [[ -n "$seen" ]] && ! grep -qx "$window" "$seen" 2>/dev/null && echo "$window" >>"$seen"
            DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY xdotool windowfocus --sync "$window" \
                key --clearmodifiers "$key" >/dev/null 2>&1
        done
        sleep 0.1
    done
}

# kpx_windows [NAME]: the visible windows of the sandbox's display whose name holds NAME (every
# one of KeePassXC's but its main window, open or locked, when no NAME is given), one id a line.
kpx_windows() {
    local window
    for window in $(DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY \
        xdotool search --onlyvisible --name "${1:-.}" 2>/dev/null); do
        [[ -z "${1:-}" ]] && DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY \
            xdotool getwindowname "$window" 2>/dev/null |
            grep -Eq '^(Sandbox\*?|sandbox\.kdbx \[Locked\]) - KeePassXC$' &&
            continue
        echo "$window"
    done
}

# kpx_windows_closed: waits a moment for the windows that runs opened to close; their names, one
# a line, for those that stay open.
kpx_windows_closed() {
    local window
    wait_until 5 "KeePassXC's windows to close" kpx_no_window >/dev/null 2>&1
    for window in $(kpx_windows); do
        DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY xdotool getwindowname "$window" 2>/dev/null
    done
}
kpx_no_window() { [[ -z "$(kpx_windows)" ]]; }

kpx_sandbox_require() {
    need_tools "keepassxc, xvfb, xauth, xdotool, dbus, libsecret-tools" \
        keepassxc keepassxc-cli Xvfb xauth xdotool dbus-daemon dbus-send secret-tool
}

# KeePassXC first, then the display, then keyring.sh's bus and folder. KeePassXC with a dialog
# open (a prompt nobody answered) does not heed SIGTERM, so it gets only a few seconds.
kpx_sandbox_stop() {
    local pid
    for pid in $KPX_PID $KPX_XVFB_PID; do kill -CONT "$pid" 2>/dev/null; done
    [[ -n "$KPX_PID" ]] && stop_pid 5 "KeePassXC" "$KPX_PID"
    [[ -n "$KPX_XVFB_PID" ]] && stop_pid 10 "the private X display" "$KPX_XVFB_PID"
    KPX_PID="" KPX_XVFB_PID="" KPX_DISPLAY="" KPX_XAUTHORITY="" KPX_COLLECTION="" KPX_UNLOCK=""
    sandbox_stop
}

# The database as KeePass XML: an empty root group, and the database's own setting that exposes
# that group to the Secret Service (its UUID, braced, as KeePassXC writes it).
kpx_database_xml() {
    local bytes hex uuid b64
    bytes="$SANDBOX_ROOT/group-uuid"
    head -c 16 /dev/urandom >"$bytes"
    hex=$(od -An -tx1 "$bytes" | tr -d ' \n')
    b64=$(base64 <"$bytes")
    uuid="${hex:0:8}-${hex:8:4}-${hex:12:4}-${hex:16:4}-${hex:20:12}"
    cat <<XML
<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
 <Meta>
  <Generator>orvlogon tests</Generator>
  <DatabaseName>Sandbox</DatabaseName>
  <CustomData>
   <Item><Key>FDO_SECRETS_EXPOSED_GROUP</Key><Value>{$uuid}</Value></Item>
  </CustomData>
 </Meta>
 <Root>
  <Group><UUID>$b64</UUID><Name>Sandbox</Name></Group>
 </Root>
</KeePassFile>
XML
}

# The exposed collection answers on the bus, unlocked: asked in the order of keyring.sh's probes
# (the name owned, the default alias resolved, then the collection's property), each waited for.
kpx_up() {
    local path
    sandbox_service_named || return 1
    path=$(sandbox_default_path)
    [[ -n "$path" && "$path" != / ]] || return 1
    kpx_collection_locked | grep -q 'boolean false'
}

kpx_collection_locked() {
    sandbox_probe --dest=org.freedesktop.secrets /org/freedesktop/secrets/aliases/default \
        org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked
}

# Starts KeePassXC on the sandbox's database, opened with its password (through a pipe), as a
# program of the sandbox's desktop: its display, and TMPDIR the sandbox's.
kpx_keepassxc() {
    sandbox_start_daemon "KeePassXC" "$SANDBOX_ROOT/keepassxc.log" kpx_up "$KPX_UNLOCK"$'\n' \
        env DISPLAY="$KPX_DISPLAY" XAUTHORITY="$KPX_XAUTHORITY" QT_QPA_PLATFORM=xcb \
        TMPDIR="$SANDBOX_ROOT/tmp" keepassxc --pw-stdin "$SANDBOX_ROOT/sandbox.kdbx"
    KPX_PID=$SANDBOX_DAEMON_PID
}

# Locks the database, as the user's screen lock or KeePassXC's own time-out would: the running
# KeePassXC is told by its own command line. Returns once the collection says it is locked.
kpx_sandbox_lock() {
    DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY QT_QPA_PLATFORM=xcb TMPDIR="$SANDBOX_ROOT/tmp" \
        timeout -k 5 30 keepassxc --lock >>"$SANDBOX_ROOT/keepassxc.log" 2>&1 &&
        wait_until "${ORV_SANDBOX_WAIT_S:-60}" "KeePassXC's collection to be locked" kpx_locked
}

kpx_locked() { kpx_collection_locked | grep -q 'boolean true'; }

# Opens the database again, as the user would by typing its password: KeePassXC is started anew
# on it (a window that asks for the password would need someone to type it). Nothing else of the
# sandbox changes.
kpx_sandbox_unlock() {
    stop_pid 5 "KeePassXC" "$KPX_PID"
    kpx_keepassxc
}

kpx_sandbox_start() {
    local shipped=0
    [[ "${1:-}" == --shipped ]] && shipped=1
    kpx_sandbox_require || exit 1
    sandbox_start --bus-only
    on_exit kpx_sandbox_stop
    local root=$SANDBOX_ROOT password="sandbox-unlock-$$"
    KPX_UNLOCK=$password
    mkdir -p "$root/tmp" "$XDG_CONFIG_HOME/keepassxc"
    chmod 700 "$root/tmp"

    # 100 ms is the least decryption time keepassxc-cli takes; the password comes through a pipe
    # (asked twice) and is in no file.
    kpx_database_xml >"$root/database.xml"
    if ! printf '%s\n%s\n' "$password" "$password" |
        keepassxc-cli import -q -p -t 100 "$root/database.xml" "$root/sandbox.kdbx" \
            >"$root/import.log" 2>&1; then
        echo "keepassxc-cli could not make the database:"
        cat "$root/import.log"
        exit 1
    fi
    # KeePassXC saves the database after every change by default, in a thread of its own, and
    # 2.7.4 crashes (SIGSEGV in that thread, in QUuid::toRfc4122) now and then when another change
    # comes in meanwhile: here 5 of 12 sandboxes that took three rounds of clear alls racing sets.
    # The sandbox that takes the runs at once does not save after each change (the tests look
    # into KeePassXC through the Secret Service, not its file): 0 of 10 crashed so. The one as
    # shipped keeps the default.
    local autosave=false
    ((shipped)) && autosave=true
    cat >"$XDG_CONFIG_HOME/keepassxc/keepassxc.ini" <<INI
[General]
ConfigVersion=2
RememberLastDatabases=false
RememberLastKeyFiles=false
OpenPreviousDatabasesOnStartup=false
AutoSaveAfterEveryChange=$autosave
UpdateCheckMessageShown=true

[GUI]
CheckForUpdates=false
ShowTrayIcon=false

[Browser]
Enabled=false

[SSHAgent]
Enabled=false

[FdoSecrets]
Enabled=true
ShowNotification=false
INI
    # As a user has it who turned the Secret Service integration on and nothing else: every
    # client asked about before it may use an item it did not make.
    ((shipped)) || printf 'ConfirmAccessItem=false\n' >>"$XDG_CONFIG_HOME/keepassxc/keepassxc.ini"

    # A display of its own.
    sandbox_x_display "$root"
    KPX_XVFB_PID=$SANDBOX_X_PID KPX_DISPLAY=$SANDBOX_X_DISPLAY KPX_XAUTHORITY=$SANDBOX_X_AUTHORITY

    kpx_keepassxc
    KPX_COLLECTION=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default |
        sed -n 's/.*object path "\(.*\)".*/\1/p')
}
