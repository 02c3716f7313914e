#!/usr/bin/env bash
# Clearing while a second keyring of gnome-keyring is locked (a desktop with more than one). The
# facts this rests on, shown first: gnome-keyring shows the paths of a locked keyring's items in
# its Items, and lists them (as locked ones) in a search by their attributes, but not in a search
# that names the schema, as a locked item's schema cannot be seen. So clearing a system fails
# only when a search by the system lists a locked item (of any program), and the reason names
# its keyring; a locked keyring holding none of the system's items is no reason to fail. Clear
# all cannot tell which locked items are the command's: it fails while a locked keyring holds
# any item. A locked keyring that shows no items at all makes every clear fail: a locked
# KeePassXC database that hides its items answers the same empty list.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"

# second_keyring: the keyring "Other", a locked copy of the login keyring as it is now.
second_keyring() {
    sandbox_second_keyring || fail "the keyring daemon did not come back unlocked"
    check "the keyring Other is locked" "boolean true" "$(property collection/other Locked)"
}
# property OBJECT NAME: the value of a property of /org/freedesktop/secrets/OBJECT.
property() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets "/org/freedesktop/secrets/$1" \
        org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection "string:$2" |
        sed -n 's/^ *variant *boolean/boolean/p; s/^ *object path "\(.*\)"/\1/p' | sort | paste -sd' '
}
# searched ATTRIBUTE,VALUE,...: the paths that a search lists, "unlocked | locked".
searched() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.SearchItems "dict:string:string:$1" |
        awk '/array \[/ { n++ } /object path/ { gsub(/"/, "", $3); out[n] = out[n] " " $3 }
             END { printf "%s |%s\n", substr(out[1], 2), out[2] }'
}
# refused_by_other ARGS...: each ARGS (a string, split at blanks) is a run that fails, its reason
# naming the locked keyring.
refused_by_other() {
    local row args
    for row in "$@"; do
        read -r -a args <<<"$row"
        orv "${args[@]}"
        check "$row: exit code" 20 "$RUN_RC"
        check_contains "$row: the reason names the keyring" "${MSG_1465}the keyring \"Other\" is locked" "$RUN_ERR"
    done
}

case_name "a locked keyring holding a logon of the system"
sandbox_start
printf '%s' Pw-Hyg-Locked-note | secret-tool store --label=note application other-program
orv lockedsys /u user1 /p Pw-Hyg-Locked-1
check "set" 0 "$RUN_RC"
second_keyring
check "a search by the system lists the locked keyring's item, as locked" \
    "/org/freedesktop/secrets/collection/login/2 | /org/freedesktop/secrets/collection/other/2" \
    "$(searched system,LOCKEDSYS)"
check "a search that names the schema does not" "/org/freedesktop/secrets/collection/login/2 |" \
    "$(searched "xdg:schema,$ORV_SCHEMA,system,LOCKEDSYS")"
check "the locked keyring shows its items" \
    "/org/freedesktop/secrets/collection/other/1 /org/freedesktop/secrets/collection/other/2" \
    "$(property collection/other Items)"
orv othersys /u user2 /p Pw-Hyg-Locked-2
check "set while Other is locked" 0 "$RUN_RC"
refused_by_other "lockedsys /c" "/c"
check "nothing was removed" \
    "system=LOCKEDSYS user=USER1 label=Orvane default logon for LOCKEDSYS
system=OTHERSYS user=USER2 label=Orvane default logon for OTHERSYS" "$(vault_items)"
orv othersys /c
expect_run 0 "$MSG_1463" ""
check "the system that Other does not hold is cleared" "" "$(vault_items system OTHERSYS)"
sandbox_stop

case_name "a locked keyring holding another program's item, none of the command's"
sandbox_start
printf '%s' Pw-Hyg-Locked-note | secret-tool store --label=note application other-program
second_keyring
orv sys1 /u user1 /p Pw-Hyg-Locked-1
orv sys2 /u user2 /p Pw-Hyg-Locked-2
orv sys1 /c
expect_run 0 "$MSG_1463" ""
orv /c
check "clear all: exit code" 20 "$RUN_RC"
check_contains "clear all: the reason names the keyring" "${MSG_1465}the keyring \"Other\" is locked" "$RUN_ERR"
check "what is left" "system=SYS2 user=USER2 label=Orvane default logon for SYS2" "$(vault_items)"
sandbox_stop

case_name "an empty locked keyring"
sandbox_start
second_keyring
check "the locked keyring shows no items" "" "$(property collection/other Items)"
orv sys1 /u user1 /p Pw-Hyg-Locked-1
refused_by_other "sys1 /c" "/c"
check "nothing was removed" "system=SYS1 user=USER1 label=Orvane default logon for SYS1" \
    "$(vault_items)"
check "the keyring Other is still locked" "boolean true" "$(property collection/other Locked)"
sandbox_stop

# A set writes into the keyring that the default alias names: where that is the locked one beside
# the open login keyring, the reason names it.
case_name "a set into a locked default keyring beside an open one"
sandbox_start
orv sys1 /u user1 /p Pw-Hyg-Locked-1
second_keyring
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.SetAlias string:default \
    objpath:/org/freedesktop/secrets/collection/other >/dev/null ||
    fail "the default alias could not be set to the keyring Other"
check "the login keyring is open" "boolean false" "$(property collection/login Locked)"
orv sys2 /u user2 /p Pw-Hyg-Locked-2
check "exit code" 20 "$RUN_RC"
check_contains "the reason names the keyring" \
    "${MSG_1464}the keyring \"Other\" is locked, and this command cannot answer" "$RUN_ERR"
check "nothing was written" "system=SYS1 user=USER1 label=Orvane default logon for SYS1" \
    "$(vault_items)"
sandbox_stop
E2E_SECRETS+=(Pw-Hyg-Locked-note Pw-Hyg-Locked-1 Pw-Hyg-Locked-2)

e2e_finish
