#!/usr/bin/env bash
# Setting, reading and clearing default logons in the password store of pass, with a private
# GnuPG home and key and no session bus at all; each outcome looked at independently with pass
# (and find for the files' modes), and read back through the core library (test tool logonread).
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread password_store_e2e.sh
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"
gpg_sandbox_start

# Passwords with spaces, bytes above 127 (not all of them UTF-8), a tab and shell-special
# characters: the entry holds them exactly, with nothing added (no line end either).
PW1=$'Pw-Hyg-Fjord p\xe9 ss\xff w\xc3\xb6rd *$1'
PW2='Pw-Hyg-second Secret-7342 "quoted"'
PW3=$'Pw-Hyg-third \xe2\x82\xac tab\there '

case_name "set: one entry orvane/SYSTEM/USERID that pass shows byte for byte"
orv sys1 /u user1 /p "$PW1"
expect_run 0 "$MSG_1441" ""
check "entries" "orvane/SYS1/USER1" "$(store_entries)"
check "pass show" same "$(store_secret orvane/SYS1/USER1 "$PW1")"
check "command pass ls orvane lists the system" 1 "$(command pass ls orvane | grep -c SYS1)"
check "the read" "USER1 same" "$(logon_read sys1 "$PW1")"
check "modes of the folders" "700 700" "$(stat -c %a "$STORE/orvane" "$STORE/orvane/SYS1" | xargs)"
check "mode of the entry" 600 "$(stat -c %a "$STORE/orvane/SYS1/USER1.gpg")"
check "no temporary file left" "" "$(find "$STORE" -name '.orvlogon-*')"

# Setting again and clearing one are the vault contract's (contract/).

case_name "names the store must escape come back unchanged"
# system name | user ID | the entry's path in the store
names=(
    "|u0|orvane/%/U0"
    " |u7|orvane/ /U7"
    "  |u8|orvane/  /U8"
    " sys1 |u9|orvane/ SYS1 /U9"
    ".|u1|orvane/%2E/U1"
    "..|.u2|orvane/%2E./%2EU2"
    "a/b|c/d|orvane/A%2FB/C%2FD"
    "../../x|u3|orvane/%2E.%2F..%2FX/U3"
    "100%|u%4|orvane/100%25/U%254"
    "süd-büro|bär|orvane/SüD-BüRO/BäR"
    $'caf\xe9|j\xf6rg|orvane/CAF%E9/J%F6RG'
    $'tab\there|u5|orvane/TAB%09HERE/U5'
    "-v *?[x]|u6|orvane/-V *?[X]/U6"
)
for row in "${names[@]}"; do
    IFS='|' read -r system user path <<<"$row"
    orv "$system" /u "$user" /p "$PW2"
    expect_run 0 "$MSG_1441" ""
    check "entry of <$system>" "$path" "$(store_entries | grep -vx orvane/SYS1/USER1)"
    check "pass show of <$system>" same "$(store_secret "$path" "$PW2")"
    upper=${user^^}
    check "the read of <$system>" "$upper same" "$(logon_read "$system" "$PW2")"
    orv "$system" /c
    expect_run 0 "$MSG_1463" ""
    check "entries after clearing <$system>" "orvane/SYS1" "$(store_entries | sed 's|/[^/]*$||')"
done
check "nothing outside orvane/ was made" "$(printf '.gpg-id\norvane')" "$(ls -A "$STORE" | LC_ALL=C sort)"

case_name "clear all removes the default logons, nothing else of the store"
printf '%s\n' "Pw-Hyg-other-entry-4711" | command pass insert -m mail/example >/dev/null
printf '%s\n' "Pw-Hyg-own-entry-0815" | command pass insert -m orvane-notes/x >/dev/null
orv sys1 /u user1 /p "$PW1"
orv sys3 /u user3 /p "$PW3"
orv /c
expect_run 0 "$MSG_1463" ""
check "entries after clear all" "" "$(store_entries)"
check "the other entries" "same same" \
    "$(store_secret mail/example $'Pw-Hyg-other-entry-4711\n') $(store_secret orvane-notes/x $'Pw-Hyg-own-entry-0815\n')"
check "the store's key list" "$GPG_KEY" "$(cat "$STORE/.gpg-id")"
check "the read after clear all" none "$(logon_read sys1 -)"
E2E_SECRETS+=(Pw-Hyg-other-entry-4711 Pw-Hyg-own-entry-0815)

case_name "system names of 235 bytes are kept"
name235=$(printf 'n%.0s' {1..235})
orv "$name235" /u user5 /p "$PW2"
expect_run 0 "$MSG_1441" ""
check "entry" "orvane/${name235^^}/USER5" "$(store_entries)"
orv "$name235" /c
expect_run 0 "$MSG_1463" ""
case_name "a system name that escapes would make longer than a file name can be"
slashes=$(printf '/%.0s' {1..86})
orv "$slashes" /u user5 /p "$PW2"
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}the system name holds so many characters that the password store must write as %XX" "$RUN_ERR"
orv "$slashes" /c
expect_run 0 "$MSG_1463" ""
check "entries" "" "$(store_entries)"

case_name "a store kept in git: each change is a commit, as pass makes them"
command pass git init >/dev/null 2>&1
commits_before=$(command pass git rev-list --count HEAD)
orv sys1 /u user1 /p "$PW1"
orv sys1 /u user2 /p "$PW2"
orv sys4 /u user4 /p "$PW3"
orv sys4 /c
orv /c
check "exit codes" 0 "$RUN_RC"
check "commits" "Remove orvane from store.
Remove orvane/SYS4/USER4 from store.
Add given password for orvane/SYS4/USER4 to store.
Add given password for orvane/SYS1/USER2 to store.
Add given password for orvane/SYS1/USER1 to store." \
    "$(command pass git log --format=%s -n $(($(command pass git rev-list --count HEAD) - commits_before)))"
check "the replaced user's entry left in the same commit" "A	orvane/SYS1/USER2.gpg
D	orvane/SYS1/USER1.gpg" "$(command pass git show --format= --name-status HEAD~3 | LC_ALL=C sort)"
check "nothing uncommitted" "" "$(command pass git status --porcelain)"
check "entries" "" "$(store_entries)"

case_name "the choice of vault"
conf=$XDG_CONFIG_HOME/orvane/vault.conf
# Where the run looked for a session bus, as its reason names it.
if [[ -n "${XDG_RUNTIME_DIR:-}" ]]; then
    looked="$XDG_RUNTIME_DIR/bus, which is \$XDG_RUNTIME_DIR/bus, is no socket of this user's"
else
    looked="XDG_RUNTIME_DIR, where the session's bus would be, is not set either"
fi
# vault.conf (\n for line ends) | the start of the reason, or "" when the password store is used
choices=(
    "vault = password-store|"
    "  vault=password-store   # headless\n\n|"
    "vault = secret-service\nvault = password-store|"
    "vault = secret-service|no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set, and $looked); start a D-Bus session and a Secret Service such as gnome-keyring, or, where no session runs (SSH, cron, containers), keep default logons in the password store of pass"
    "# nothing chosen|no D-Bus session bus is reachable"
    "vault = pass|the vault configuration $conf cannot be understood: line 1 names a vault that is neither"
    "vault password-store|the vault configuration $conf cannot be understood: line 1 is not of the form"
    "vault = password-store\nstore = /tmp|the vault configuration $conf cannot be understood: line 2"
)
for row in "${choices[@]}"; do
    printf "${row%%|*}" >"$conf"
    reason=${row#*|}
    case_name "the choice of vault: $(printf '%q' "$(cat "$conf")")"
    orv sys1 /u user1 /p "$PW1"
    if [[ -z "$reason" ]]; then
        expect_run 0 "$MSG_1441" ""
        check "entries" "orvane/SYS1/USER1" "$(store_entries)"
        orv /c
    else
        check "exit code" 20 "$RUN_RC"
        check_contains "reason" "$MSG_1464$reason" "$RUN_ERR"
        check "entries" "" "$(store_entries)"
    fi
done
case_name "the choice of vault: a vault.conf that is a folder"
rm "$conf" && mkdir "$conf"
orv sys1 /u user1 /p "$PW1"
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}the vault configuration $conf is not a regular file" "$RUN_ERR"
orv /c
check_contains "reason of clear all" "${MSG_1465}the vault configuration $conf is not a regular file" "$RUN_ERR"
rmdir "$conf" && printf 'vault = password-store\n' >"$conf"

case_name "a store with two keys: each entry is encrypted to both"
second=$(gpg_new_key "Second Key")
command pass init "$GPG_KEY" "$second" >/dev/null
orv sys1 /u user1 /p "$PW1"
expect_run 0 "$MSG_1441" ""
check "keys the entry is encrypted to" \
    "$(gpg --list-keys --with-colons "$GPG_KEY" "$second" | awk -F: '$1 == "sub" && $12 ~ /e/ { print $5 }' | sort)" \
    "$(gpg --batch --list-packets "$STORE/orvane/SYS1/USER1.gpg" 2>/dev/null |
        sed -n 's/.*pubkey enc packet.*keyid \([0-9A-F]*\).*/\1/p' | sort)"
check "pass show" same "$(store_secret orvane/SYS1/USER1 "$PW1")"
orv /c

case_name "no password in the clear in any file of the store or the GnuPG home"
check_no_secret_in "$GPG_SANDBOX" "the sandbox's files"

e2e_finish
