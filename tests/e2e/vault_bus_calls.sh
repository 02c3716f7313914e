#!/usr/bin/env bash
# What a set and a clear send on the session bus, as dbus-monitor sees them on a private bus with
# its own gnome-keyring: each call that the command's guarantees need (the turn, the searches,
# the item's attributes, whether each keyring is locked), and none that no step reads. The
# service's proxy loads no properties (no GetAll) and listens to none of the service's signals
# (the only AddMatch of a set in place are the watches of two names: the turn's, and the
# service's own, whose end during a run is its reason; GDBus sends them expecting no reply, so
# they cost no round trip); a set that rewrites
# the system's only item in place searches once, and the key exchange of the encrypted session
# goes out together with the questions whether each keyring is locked.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
need_tools "dbus-bin (dbus-monitor)" dbus-monitor || exit 1

MONITOR=$E2E_RUNS/monitor
# The marks: calls that the monitor shows, to tell where a run's calls begin (NameHasOwner, sent
# until the monitor shows one) and where they end (GetId); the command sends neither.
start_seen() {
    dbus-send --session --type=method_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:orv.e2e.mark &&
        awk '$1 == "mc" && $8 == "NameHasOwner" { found = 1 } END { exit !found }' "$MONITOR"
}
end_seen() {
    dbus-send --session --type=method_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetId &&
        awk '$1 == "mc" && $8 == "GetId" { found = 1 } END { exit !found }' "$MONITOR"
}

# watched ARG...: runs the command under dbus-monitor (RUN_RC as orv sets it) and leaves in
# CALLS the members of the method calls it sent, one a line, in the order sent (the monitor's
# profile of a call: type time serial sender destination path interface member). The turn's
# ReleaseName is not counted: the command does not wait for it, and the bus gives the name up
# with the connection all the same.
watched() {
    dbus-monitor --session --profile >"$MONITOR" 2>/dev/null &
    local profile=$!
    on_exit "kill $profile 2>/dev/null"
    wait_until 20 "the monitor to see the first mark" start_seen || fail "no monitor on the bus"
    orv "$@"
    wait_until 20 "the monitor to see the last mark" end_seen || fail "the monitor stopped"
    kill "$profile" 2>/dev/null
    wait "$profile" 2>/dev/null
    # The command's connection is the first to say Hello after the last start mark.
    CALLS=$(awk '$1 == "mc" && $8 == "NameHasOwner" { start = 1; who = ""; next }
                 start && $1 == "mc" && $8 == "Hello" && who == "" { who = $4 }
                 who != "" && $1 == "mc" && $4 == who { print $8 }' "$MONITOR")
}
# count MEMBER: how many of CALLS are MEMBER.
count() { grep -cx "$1" <<<"$CALLS"; }
# expect WHAT MEMBER=N...: the counts of the members named, each checked.
expect() {
    local what=$1 pair
    shift
    for pair in "$@"; do
        check "$what: ${pair%=*} calls" "${pair#*=}" "$(count "${pair%=*}")"
    done
}

sandbox_start
# The keyrings the service lists (the login keyring and the session one, in memory).
keyrings=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Service string:Collections |
    grep -c 'object path')
# Before a set searches: the list of keyrings and whether each is locked (where every one is,
# the set asks to unlock them first); then the attributes of the item the search found.
set_gets=$((1 + keyrings + 1))

case_name "a set that writes the system's first item"
watched BUSSYS /u user1 /p Pw-Hyg-Bus-1
check "set" 0 "$RUN_RC"
# The search after the write finds what to remove beside the new item. While the new item is
# sent, the set listens for the service's word that its keyrings changed (two AddMatch beside
# the names' watches).
expect "first set" GetAll=0 AddMatch=4 RequestName=1 SearchItems=2 "Get=$set_gets" OpenSession=1 \
    CreateItem=1

case_name "a set by the same user, which rewrites the item in place"
watched BUSSYS /u user1 /p Pw-Hyg-Bus-2
check "set" 0 "$RUN_RC"
expect "set in place" GetAll=0 AddMatch=2 RequestName=1 SearchItems=1 "Get=$set_gets" OpenSession=1 \
    CreateItem=1 Delete=0
# The key exchange of the encrypted session goes out once the questions whether each keyring
# is locked are out, so that the client makes its key while the service answers them: after the
# list of keyrings and those questions, before the search (and the item's attributes after it).
check "the session's key exchange goes out with the questions of the locks" \
    "Get $(printf 'Get %.0s' $(seq "$keyrings"))OpenSession SearchItems Get" \
    "$(grep -x 'Get\|SearchItems\|OpenSession' <<<"$CALLS" | paste -sd' ')"
vault_secret "$E2E_RUNS/secret" xdg:schema "$ORV_SCHEMA" system BUSSYS
read_exact stored "$E2E_RUNS/secret"
check_secret "the logon set" Pw-Hyg-Bus-2 "$stored"

case_name "a clear"
watched BUSSYS /c
check "clear" 0 "$RUN_RC"
# The searches by the schema and by the system; the list of keyrings once, and whether each is
# locked twice: before the searches (are all of them?) and with them (does one block the clear?).
expect "clear" GetAll=0 AddMatch=2 RequestName=1 SearchItems=2 "Get=$((1 + 2 * keyrings))" \
    OpenSession=0 Delete=1
check "nothing is left" "" "$(vault_items)"

assert_finish
