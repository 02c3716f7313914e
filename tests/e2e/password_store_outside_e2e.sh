#!/usr/bin/env bash
# The password store as other tools leave it: entries that pass itself wrote (insert, insert -m,
# generate, edit), two entries of one system, a git without an identity or with a commit hook
# that refuses, a file the user staged, and a clear all that cannot remove one system's folder.
# All in a private GnuPG home and store (tests/sandbox/gnupg.sh).
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread password_store_outside_e2e.sh
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"
gpg_sandbox_start

# read_back SYSTEM PASSWORD: what the library's read gives, then its notice (logonread writes it
# on standard error), on one line.
read_back() {
    local said
    said=$(logon_read "$1" "$2" 2>"$GPG_SANDBOX/notice")
    printf '%s|%s' "$said" "$(cat "$GPG_SANDBOX/notice")"
}

case_name "entries that pass wrote read back as their first line"
# system, the read, the password it holds: separated by tabs, which pass generate never writes
editor=$GPG_SANDBOX/editor.sh
# shellcheck disable=SC2016  # the editor script expands $1 itself
printf '#!/bin/sh\nprintf "Pw-Hyg-Edited\\nurl: example.invalid\\n" >"$1"\n' >"$editor"
chmod +x "$editor"
printf 'Pw-Hyg-Typed\nPw-Hyg-Typed\n' | command pass insert orvane/SYS2/U2 >/dev/null
printf 'Pw-Hyg-Multi\nlogin: u4\n' | command pass insert -m orvane/SYS4/U4 >/dev/null
printf 'Pw-Hyg-Cr\r\n' | command pass insert -m orvane/SYS5/U5 >/dev/null
printf 'Pw-Hyg-Old\n' | command pass insert -m orvane/SYS7/U7 >/dev/null
EDITOR=$editor command pass edit orvane/SYS7/U7 </dev/null >/dev/null
command pass generate orvane/SYS3/U3 12 >/dev/null
generated=$(command pass show orvane/SYS3/U3 | head -n 1)
E2E_SECRETS+=("$generated" Pw-Hyg-Typed Pw-Hyg-Multi Pw-Hyg-Cr Pw-Hyg-Old Pw-Hyg-Edited)
tab=$'\t'
rows=(
    "sys2${tab}U2 same${tab}Pw-Hyg-Typed"
    "sys3${tab}U3 same${tab}$generated"
    "sys4${tab}U4 same${tab}Pw-Hyg-Multi"
    "sys5${tab}U5 same${tab}Pw-Hyg-Cr"$'\r'
    "sys7${tab}U7 same${tab}Pw-Hyg-Edited"
)
for row in "${rows[@]}"; do
    IFS=$tab read -r system expected password <<<"$row"
    check "the read of $system" "$expected|" "$(read_back "$system" "$password")"
done

case_name "an entry that starts with a line end has an empty password, and the read says so"
printf '\nnotes only\n' | command pass insert -m orvane/SYS6/U6 >/dev/null
check "the read" "U6 same|notice: the entry orvane/SYS6/U6 starts with a line end, so its password (its first line) is empty." \
    "$(read_back sys6 "")"

case_name "a set replaces an entry of pass whole, and needs no secret key"
mv "$GNUPGHOME/private-keys-v1.d" "$GPG_SANDBOX/private-keys"
orv sys4 /u u4 /p Pw-Hyg-Replaced
expect_run 0 "$MSG_1441" ""
mv "$GPG_SANDBOX/private-keys" "$GNUPGHOME/private-keys-v1.d"
check "pass show" same "$(store_secret orvane/SYS4/U4 Pw-Hyg-Replaced)"

case_name "a password with a line end is refused, and nothing is written"
orv sys8 /u u8 /p $'Pw-Hyg-Line\nTwo'
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}the password holds a line end (LF), which the password store cannot keep" "$RUN_ERR"
check "entries of the system" "" "$(store_entries | grep SYS8)"

case_name "two entries of one system: the read takes the first user ID, whatever the file times"
printf 'Pw-Hyg-Alice\n' | command pass insert -m orvane/SYS9/ALICE >/dev/null
printf 'Pw-Hyg-Bob\n' | command pass insert -m orvane/SYS9/BOB >/dev/null
E2E_SECRETS+=(Pw-Hyg-Alice Pw-Hyg-Bob)
notice="notice: the password store holds 2 entries for the system"
for newer in BOB ALICE; do
    touch -d '+1 hour' "$STORE/orvane/SYS9/$newer.gpg"
    said=$(read_back sys9 Pw-Hyg-Alice)
    check "the read with $newer newer" "ALICE same" "${said%%|*}"
    check_contains "the notice with $newer newer" "$notice" "$said"
    check_contains "the entry it names" "the read uses orvane/SYS9/ALICE, the first by user ID" "$said"
done
orv /c
expect_run 0 "$MSG_1463" ""

case_name "git with no identity: the set is committed under the fallback identity"
command pass git init >/dev/null 2>&1
git config --global --unset user.name
git config --global --unset user.email
git config --global user.useConfigOnly true
check "git has no identity" 128 "$(git -C "$STORE" var GIT_COMMITTER_IDENT >/dev/null 2>&1; echo $?)"
orv sys1 /u user1 /p Pw-Hyg-NoIdent
expect_run 0 "$MSG_1441" ""
check "nothing left uncommitted" "" "$(git -C "$STORE" status --porcelain)"
check "the commit's author and committer" "orvlogon <orvlogon@localhost> orvlogon <orvlogon@localhost>" \
    "$(git -C "$STORE" log -1 --format='%an <%ae> %cn <%ce>')"
orv sys1 /c
expect_run 0 "$MSG_1463" ""
check "the removal is committed" "" "$(git -C "$STORE" status --porcelain)"
git config --global user.name "Orvane Test"
git config --global user.email "test@orvane.invalid"

case_name "a file the user staged stays staged and out of the command's commits"
printf 'mine\n' >"$STORE/notes.txt"
git -C "$STORE" add notes.txt
orv sys1 /u user1 /p Pw-Hyg-Staged
expect_run 0 "$MSG_1441" ""
check "the commit holds the entry only" "orvane/SYS1/USER1.gpg" \
    "$(git -C "$STORE" show --name-only --format= HEAD)"
check "still staged" "A  notes.txt" "$(git -C "$STORE" status --porcelain)"
orv /c
expect_run 0 "$MSG_1463" ""
check "still staged after a clear all" "A  notes.txt" "$(git -C "$STORE" status --porcelain)"
git -C "$STORE" rm -q --cached notes.txt && rm "$STORE/notes.txt"

case_name "a clear all that cannot clear one system commits what it removed and says what is left"
for s in AA BB CC DD; do orv "$s" /u u /p "Pw-Hyg-$s"; done
# orvane/CC cannot be written: a read-only bind mount in a mount namespace of the run's own as
# root (who may write any folder), a folder without write permission otherwise.
real=$ORVLOGON
readonly_ok=1
if ((EUID == 0)); then
    ORVLOGON=$GPG_SANDBOX/orvlogon-ro
    # shellcheck disable=SC2016  # the wrapper expands its own arguments
    printf '#!/bin/sh\nexec unshare -m --propagation private sh -c '\''mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"'\'' - %q %q "$@"\n' \
        "$STORE/orvane/CC" "$real" >"$ORVLOGON"
    chmod +x "$ORVLOGON"
    if ! unshare -m --propagation private true 2>/dev/null; then
        readonly_ok=0
        echo "SKIP: [$E2E_CASE] root here cannot make a mount namespace (unshare -m) for the read-only folder"
    fi
else
    chmod a-w "$STORE/orvane/CC"
fi
if ((readonly_ok)); then
    orv /c
    ORVLOGON=$real
    chmod u+w "$STORE/orvane/CC"
    check "exit code" 20 "$RUN_RC"
    check_contains "reason" "${MSG_1465}could not remove an entry from $STORE/orvane/CC" "$RUN_ERR"
    check_contains "what was cleared and what is left" \
        "; 3 default logons were cleared, and the system CC keeps its own." "$RUN_ERR"
    check "entries" "orvane/CC/U" "$(store_entries)"
    check "nothing of the command's left uncommitted" "" "$(git -C "$STORE" status --porcelain)"
    check "the removals are in the last commit" "orvane/AA/U.gpg orvane/BB/U.gpg orvane/DD/U.gpg" \
        "$(git -C "$STORE" show --name-only --format= HEAD | sort | xargs)"
fi
ORVLOGON=$real
orv /c
expect_run 0 "$MSG_1463" ""

case_name "no password in the clear in any file of the store or the GnuPG home"
check_no_secret_in "$STORE" "the store's files"

e2e_finish
