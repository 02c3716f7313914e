#!/usr/bin/env bash
# The round a user makes, in one vault of a private sandbox: set a logon, read it back with the
# vault's own tool (not with the command), set it again, clear the system, clear everything.
# Short, for the installed packages (debian/tests); the other scripts go into each step.
#
#   ORVLOGON=/usr/bin/orvlogon vault_roundtrip_e2e.sh secret-service|password-store
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
vault=${1:?name the vault: secret-service or password-store}
PW1=$'Pw-Hyg-Round p\xe9 ss *$1'
PW2='Pw-Hyg-Round second "quoted"'

case $vault in
    secret-service)
        source "$here/../sandbox/keyring.sh"
        sandbox_start
        # logons: "SYSTEM USER" per logon, sorted; secret SYSTEM: the stored password.
        logons() { vault_items | sed 's/^system=\([^ ]*\) user=\([^ ]*\) .*/\1 \2/'; }
        secret() { timeout -k 10 120 secret-tool lookup xdg:schema "$ORV_SCHEMA" system "$1"; }
        ;;
    password-store)
        source "$here/../sandbox/gnupg.sh"
        gpg_sandbox_start
        logons() { store_entries | sed 's|^orvane/\([^/]*\)/\(.*\)$|\1 \2|'; }
        secret() { command pass show "orvane/$1/$(logons | sed -n "s/^$1 //p")"; }
        ;;
    *) echo "no vault $vault" >&2; exit 2 ;;
esac
# Something of another program's beside the command's logons, which no clear may remove.
case $vault in
    secret-service)
        printf '%s' Pw-Hyg-Round-Other | secret-tool store --label=other service orv-round ;;
    password-store)
        printf '%s\n' Pw-Hyg-Round-Other | command pass insert -m other/entry >/dev/null ;;
esac
other() {
    case $vault in
        secret-service) secret-tool lookup service orv-round ;;
        password-store) command pass show other/entry ;;
    esac
}

case_name "$vault: set, and read back with the vault's own tool"
orv round1 /u user1 /p "$PW1"
expect_run 0 "$MSG_1441" ""
orv round2 /u user2 /p "$PW2"
expect_run 0 "$MSG_1441" ""
check "logons" $'ROUND1 USER1\nROUND2 USER2' "$(logons)"
check "password of ROUND1" "$PW1" "$(secret ROUND1)"

case_name "$vault: set again replaces the logon"
orv Round1 /u other /p "$PW2"
expect_run 0 "$MSG_1441" ""
check "logons" $'ROUND1 OTHER\nROUND2 USER2' "$(logons)"
check "password of ROUND1" "$PW2" "$(secret ROUND1)"

case_name "$vault: clear one system, then every one"
orv round1 /c
expect_run 0 "$MSG_1463" ""
check "logons" "ROUND2 USER2" "$(logons)"
orv /c
expect_run 0 "$MSG_1463" ""
check "logons" "" "$(logons)"
check "the other program's secret" Pw-Hyg-Round-Other "$(other)"
e2e_finish
