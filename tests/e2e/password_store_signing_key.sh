#!/usr/bin/env bash
# PASSWORD_STORE_SIGNING_KEY, as pass honours it: with the variable set, a set encrypts only to a
# .gpg-id that has a valid detached signature (.gpg-id.sig) by one of the keys it names. A
# .gpg-id changed after it was signed, one without its signature, one signed by another key, and a
# variable that names no full fingerprint are each refused with 1464 and the reason, and nothing
# is written: the store keeps the logon it had. Without the variable the signature is not looked
# at, as pass does.
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread password_store_signing_key.sh
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"

gpg_sandbox_start
# A second key of the user's: one the signature must not be by, and the key a changed .gpg-id
# names (it can encrypt, so only the signature can refuse it).
other=$(gpg_new_key "Another Key")
export PASSWORD_STORE_SIGNING_KEY=$GPG_KEY
command pass init "$GPG_KEY" >/dev/null
check "pass init signs .gpg-id with the variable set" 1 "$([[ -s $STORE/.gpg-id.sig ]] && echo 1)"
cp "$STORE/.gpg-id" "$GPG_SANDBOX/gpg-id.signed"
cp "$STORE/.gpg-id.sig" "$GPG_SANDBOX/gpg-id.sig.signed"
restore() {
    cp "$GPG_SANDBOX/gpg-id.signed" "$STORE/.gpg-id"
    cp "$GPG_SANDBOX/gpg-id.sig.signed" "$STORE/.gpg-id.sig"
}

case_name "a .gpg-id signed by the listed key"
orv sys1 /u user1 /p Pw-Hyg-Signed-1
expect_run 0 "$MSG_1441" ""
check "the entry" "orvane/SYS1/USER1" "$(store_entries)"
check "its password" same "$(store_secret orvane/SYS1/USER1 Pw-Hyg-Signed-1)"

case_name "the listed key among others that are no fingerprints"
PASSWORD_STORE_SIGNING_KEY="0x1234 $GPG_KEY ${other,,}" orv sys1 /u user1 /p Pw-Hyg-Signed-2
expect_run 0 "$MSG_1441" ""
check "its password" same "$(store_secret orvane/SYS1/USER1 Pw-Hyg-Signed-2)"

# name|what is done to the store or the variable|the reason's start
refusals=(
    "a .gpg-id changed after it was signed|printf '%s\n' \"\$other\" >>\"\$STORE/.gpg-id\"|$STORE/.gpg-id.sig is no valid signature of $STORE/.gpg-id by a key that PASSWORD_STORE_SIGNING_KEY names"
    "a .gpg-id that names another key, signed before|printf '%s\n' \"\$other\" >\"\$STORE/.gpg-id\"|$STORE/.gpg-id.sig is no valid signature of $STORE/.gpg-id by a key that PASSWORD_STORE_SIGNING_KEY names"
    "a .gpg-id without its signature|rm \"\$STORE/.gpg-id.sig\"|PASSWORD_STORE_SIGNING_KEY is set and $STORE/.gpg-id has no signature ($STORE/.gpg-id.sig)"
    "a signature by a key that is not listed|gpg --batch --yes --default-key \"\$other\" --detach-sign -o \"\$STORE/.gpg-id.sig\" \"\$STORE/.gpg-id\" 2>/dev/null|$STORE/.gpg-id.sig is no valid signature of $STORE/.gpg-id by a key that PASSWORD_STORE_SIGNING_KEY names"
    "a signature that is no signature|printf 'not a signature\n' >\"\$STORE/.gpg-id.sig\"|$STORE/.gpg-id.sig is no valid signature of $STORE/.gpg-id by a key that PASSWORD_STORE_SIGNING_KEY names"
    "a variable that names the key in lower case|export PASSWORD_STORE_SIGNING_KEY=\${GPG_KEY,,}|PASSWORD_STORE_SIGNING_KEY names no key as pass needs it"
    "a variable that names the key by its short ID|export PASSWORD_STORE_SIGNING_KEY=\${GPG_KEY: -16}|PASSWORD_STORE_SIGNING_KEY names no key as pass needs it"
)
n=2
for row in "${refusals[@]}"; do
    IFS='|' read -r name action reason <<<"$row"
    case_name "$name"
    restore
    export PASSWORD_STORE_SIGNING_KEY=$GPG_KEY
    eval "$action"
    n=$((n + 1))
    orv sys1 /u user2 /p "Pw-Hyg-Signed-$n"
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "the reason" "$MSG_1464$reason" "$RUN_ERR"
    check "the entries: nothing written" "orvane/SYS1/USER1" "$(store_entries)"
    check "the logon from before" same "$(store_secret orvane/SYS1/USER1 Pw-Hyg-Signed-2)"
done

case_name "without the variable, a changed .gpg-id is used, as pass does"
restore
rm "$STORE/.gpg-id.sig"
unset PASSWORD_STORE_SIGNING_KEY
orv sys1 /u user3 /p Pw-Hyg-Signed-10
expect_run 0 "$MSG_1441" ""
check "the entry" "orvane/SYS1/USER3" "$(store_entries)"

e2e_finish
