#!/usr/bin/env bash
# The session keyring of gnome-keyring, which it keeps in memory only: a logon there is gone when
# the session ends. A set over the system's item there writes the new logon into the keyring
# that the default alias names, and removes the one in memory. Where the default alias names the
# session keyring itself, the set succeeds and says that the logon lasts until the session ends.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"

session=/org/freedesktop/secrets/collection/session
# paths SYSTEM: the object paths of the command's items of the system, sorted, one a line.
paths() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
        org.freedesktop.Secret.Service.SearchItems \
        "dict:string:string:xdg:schema,$ORV_SCHEMA,system,$1" |
        sed -n 's/^ *object path "\(.*\)"/\1/p' | sort
}

sandbox_start
case_name "the system's item in memory, the default keyring on disk"
# As an earlier set would have written it, with a generation of the command's own form.
printf %s Pw-Hyg-Session-0 | secret-tool store --label="Orvane default logon for SYS1" \
    --collection=session xdg:schema "$ORV_SCHEMA" system SYS1 user ALICE \
    generation 00000000000000000001-0000000000000001
check "the item is in the session keyring" "$session/1" "$(paths SYS1)"
orv sys1 /u alice /p Pw-Hyg-Session-1
expect_run 0 "$MSG_1441" ""
check "the logon is in the login keyring, and nothing of it in memory" \
    "/org/freedesktop/secrets/collection/login/1" "$(paths SYS1)"
vault_secret "$E2E_RUNS/secret" xdg:schema "$ORV_SCHEMA" system SYS1
if printf %s Pw-Hyg-Session-1 | cmp -s - "$E2E_RUNS/secret"; then pass; else
    fail "the logon in the login keyring does not hold the new password"
fi
rm -f "$E2E_RUNS/secret"

case_name "the default alias names the session keyring"
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
    org.freedesktop.Secret.Service.SetAlias string:default "objpath:$session" >/dev/null ||
    fail "the default alias could not be set to the session keyring"
orv sys2 /u bob /p Pw-Hyg-Session-2
check "exit code" 0 "$RUN_RC"
check "standard output" "$MSG_1441"$'\n' "$RUN_OUT"
check_contains "the notice" "the logon lasts until the session ends" "$RUN_ERR"
check "the logon is in the session keyring" "$session/2" "$(paths SYS2)"
# The same user's logon on disk is rewritten where it is, and lasts.
orv sys1 /u alice /p Pw-Hyg-Session-3
expect_run 0 "$MSG_1441" ""
check "the logon stays in the login keyring" "/org/freedesktop/secrets/collection/login/1" \
    "$(paths SYS1)"
sandbox_stop
E2E_SECRETS+=(Pw-Hyg-Session-0)

e2e_finish
