#!/usr/bin/env bash
# Setting and clearing default logons against a real Secret Service in a private sandbox, looked
# at independently with secret-tool.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
source "$here/blank_names_lib.sh"
sandbox_start

# Passwords with spaces, bytes above 127 (not all of them UTF-8) and shell-special characters.
PW1=$'Pw-Hyg-Fjord p\xe9 ss\xff w\xc3\xb6rd *$1'
PW2='Pw-Hyg-second Secret-7342 "quoted"'
PW3=$'Pw-Hyg-third \xe2\x82\xac sequence 9911'
secret_file="$E2E_RUNS/secret"

# expect_secret SYSTEM PASSWORD: the item of SYSTEM holds exactly these bytes.
expect_secret() {
    vault_secret "$secret_file" xdg:schema "$ORV_SCHEMA" system "$1"
    if printf '%s' "$2" | cmp -s - "$secret_file"; then pass; else
        fail "secret of $1 differs: $(od -An -c "$secret_file" | tr -s ' ')"
    fi
}

label() { printf 'Orvane default logon for %s' "$1"; }

case_name "set: lower-case names are kept upper-cased, the password byte for byte"
orv sys1 /u user1 /p "$PW1"
expect_run 0 "$MSG_1441" ""
check "items" "system=SYS1 user=USER1 label=$(label SYS1)" "$(vault_items)"
expect_secret SYS1 "$PW1"

case_name "set: letters outside ASCII are kept as typed"
orv "süd-büro" /u "bär" /p "$PW2"
expect_run 0 "$MSG_1441" ""
check "item" "system=SüD-BüRO user=BäR label=$(label SüD-BüRO)" "$(vault_items system SüD-BüRO)"
orv "süd-büro" /c
check "items after clearing it" "system=SYS1 user=USER1 label=$(label SYS1)" "$(vault_items)"

# Clearing one and clearing all are the vault contract's (contract/); setting again is too,
# but where the item stays is gnome-keyring's own.
case_name "set again: one item per system, the last set wins"
# The object path of SYS1's item.
item_path() { secret-tool search --all xdg:schema "$ORV_SCHEMA" system SYS1 2>&1 | sed -n 's/^\[\(.*\)\]$/\1/p'; }
# user ID, password, whether the item is the one before (the same user: rewritten in place);
# each row sets SYS1 again.
rows=("user2|$PW2|new" "User2|$PW3|same" "user1|$PW1|new")
for row in "${rows[@]}"; do
    IFS='|' read -r user pw item <<<"$row"
    path_before=$(item_path)
    orv Sys1 /p "$pw" /u "$user"
    expect_run 0 "$MSG_1441" ""
    check "items after set by $user" "system=SYS1 user=${user^^} label=$(label SYS1)" "$(vault_items system SYS1)"
    expect_secret SYS1 "$pw"
    if [[ $item == same ]]; then
        check "the item of the same user keeps its place" "$path_before" "$(item_path)"
    else
        check "a change of user writes a new item" 1 "$([[ "$(item_path)" != "$path_before" ]] && echo 1)"
    fi
done
orv /c

case_name "system names of 235 bytes are kept, 236 bytes are refused"
name235=$(printf 'n%.0s' {1..235})
orv "$name235" /u user5 /p "$PW2"
expect_run 0 "$MSG_1441" ""
check "item of the 235-byte name" "system=${name235^^} user=USER5 label=$(label "${name235^^}")" "$(vault_items)"
for args in "/u user6 /p $PW3" "/c"; do
    # shellcheck disable=SC2086
    orv "${name235}x" $args
    expect_run 20 "" "$MSG_1466"
done
check "items after 236-byte names" "system=${name235^^} user=USER5 label=$(label "${name235^^}")" "$(vault_items)"
orv /c

case_name "system names that are empty or blank are systems of their own"
# The user ID of the one item that secret-tool finds for the system, or nothing.
blank_look() { vault_items system "$1" | sed -n 's/^system=.* user=\(.*\) label=.*$/\1/p'; }
blank_names_check orv blank_look

case_name "argument errors store and clear nothing"
orv keep /u keeper /p "$PW1"
before=$(vault_items)
# expected message | arguments after the system name (a word "@257" stands for 257 bytes)
errors=(
    "$MSG_1442|/u"
    "$MSG_1442|/u /p Pw-Hyg-Arg-611"
    "$MSG_1421|/u abcdefghijk /p Pw-Hyg-Arg-612"
    "$MSG_1443|/u user /p"
    "$MSG_1443|/p /u user"
    "$MSG_1422|/u user /p @257"
    "$(MSG_87 /x)|/u user /x /p Pw-Hyg-Arg-613"
    "$(MSG_87 keep)|/c keep"
    "$MSG_1442|"
    "$MSG_1443|/u user"
    "$MSG_1442|/p Pw-Hyg-Arg-614"
)
long=Pw-Hyg-$(printf 'L%.0s' {1..250})
for row in "${errors[@]}"; do
    message=${row%%|*}
    read -r -a args <<<"${row#*|}"
    for i in "${!args[@]}"; do [[ "${args[i]}" == "@257" ]] && args[i]=$long; done
    orv keep "${args[@]}"
    expect_run 20 "" "$message"
    check "items after keep ${row#*|}" "$before" "$(vault_items)"
done
E2E_SECRETS+=(Pw-Hyg-Arg-611 Pw-Hyg-Arg-612 Pw-Hyg-Arg-613 Pw-Hyg-Arg-614)

case_name "system names and user IDs that are not UTF-8"
orv $'caf\xe9' /u user /p "$PW2"
check "exit code" 20 "$RUN_RC"
check_contains "reason" "$MSG_1464"'the system name is not UTF-8' "$RUN_ERR"
orv sys7 /u $'j\xf6rg' /p "$PW2"
check "exit code" 20 "$RUN_RC"
check_contains "reason" "$MSG_1464"'the user ID is not UTF-8' "$RUN_ERR"
orv $'caf\xe9' /c
expect_run 0 "$MSG_1463" ""
check "items" "$before" "$(vault_items)"

rm -f "$secret_file"

case_name "a locked keyring fails instead of prompting, and keeps what it holds"
sandbox_lock_keyring
for row in "set|$MSG_1464|sys1 /u user1 /p Pw-Hyg-Locked-77" "clear|$MSG_1465|keep /c" "clear all|$MSG_1465|/c"; do
    IFS='|' read -r what message argline <<<"$row"
    read -r -a args <<<"$argline"
    orv "${args[@]}"
    check "$what: exit code" 20 "$RUN_RC"
    check "$what: standard output" "" "$RUN_OUT"
    check_contains "$what: reason" "${message}the keyring" "$RUN_ERR"
    check_contains "$what: the lock in the reason" " is locked" "$RUN_ERR"
done
check "items" "system=KEEP user=KEEPER label=$(label KEEP)" "$(vault_items)"
E2E_SECRETS+=(Pw-Hyg-Locked-77)

case_name "no password in the clear in any file of the sandbox"
check_no_secret_in "$SANDBOX_ROOT" "the sandbox's files"

e2e_finish
