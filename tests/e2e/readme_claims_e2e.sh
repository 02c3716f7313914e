#!/usr/bin/env bash
# What README.md and docs/using.md say the command does, where a script can see it: each row
# names the sentence of the document (which must still be there, as written) and runs what it
# describes, in a private keyring. A document that changes its word, or a command that stops
# doing what the document says, fails here.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
top=$(cd "$here/../.." && pwd)
sandbox_start

# says FILE TEXT: the document FILE (of the source tree) holds TEXT, its line ends read as blanks.
says() {
    check_contains "$1 says" "$2" "$(tr '\n' ' ' <"$top/$1" | tr -s ' ')"
}

# Arguments: the claim | LC_ALL | the arguments, split at tabs | exit code | standard error. The
# password of the first is one that no text of the command holds.
rows=(
    "README.md|\`/p pass word\` shows \`word\` as the argument not accepted|C|SYS1	/p	Pw-Hyg-Claims-0	word|20|$(MSG_87 word)"
    "README.md|in \`orvlogon SYS1 /x 日本\` the leftmost fault is \`/x\` (message 87)|C.UTF-8|SYS1	/x	日本|20|$(MSG_87 /x)"
    "docs/using.md|under \`LC_ALL=C\` a UTF-8 \`Û\` (bytes 0xC3 0x9B) shows as the byte 0xC3 followed by \`\\x9b\`|C|SYS1	/Û|20|$(MSG_87 $'/\xc3\\x9b')"
    "docs/using.md|run in a UTF-8 locale (\`LC_ALL=C.UTF-8\`) to see such names whole|C.UTF-8|SYS1	/Û|20|$(MSG_87 /Û)"
    "docs/using.md|\`orvlogon SYS1 /p /u bob secret\` says 1443|C|SYS1	/p	/u	bob	Pw-Hyg-Claims-0|20|$MSG_1443"
    "docs/using.md|\`orvlogon SYS1 /u /P secret\` says 1442|C|SYS1	/u	/P	Pw-Hyg-Claims-0|20|$MSG_1442"
)
for row in "${rows[@]}"; do
    IFS='|' read -r doc claim locale argline rc err <<<"$row"
    case_name "$doc: $claim"
    says "$doc" "$claim"
    IFS=$'\t' read -r -a args <<<"$argline"
    LC_ALL=$locale orv "${args[@]}"
    check "exit code" "$rc" "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check "standard error" "$err"$'\n' "$RUN_ERR"
done

case_name "docs/using.md: the argument after /u or /p is its value, an option word too"
says docs/using.md "\`orvlogon SYS1 /u bob /p /u\` sets the password \`/u\`"
orv SYS1 /u bob /p /u
expect_run 0 "$MSG_1441" ""
check "the password" /u "$(timeout -k 10 120 secret-tool lookup xdg:schema "$ORV_SCHEMA" system SYS1)"
says docs/using.md "\`orvlogon SYS1 /u /c /p secret\` sets the user ID \`/C\` and clears nothing"
orv SYS1 /u /c /p Pw-Hyg-Claims-3
expect_run 0 "$MSG_1441" ""
check "items" "system=SYS1 user=/C label=Orvane default logon for SYS1" "$(vault_items system SYS1)"
orv SYS1 /c

case_name "README.md: /c with something after it clears every system"
says README.md "\`orvlogon /c 日本\` clears every system"
orv sys1 /u u1 /p Pw-Hyg-Claims-1
orv sys2 /u u2 /p Pw-Hyg-Claims-1
LC_ALL=C.UTF-8 orv /c 日本
expect_run 0 "$MSG_1463" ""
check "items" "" "$(vault_items)"

case_name "README.md: a set by the same user rewrites the system's item in place"
says README.md "where the system's one item is already a logon of the same user, the set rewrites that item in place (the same item, with the new password)"
# item_path SYSTEM: the object path of the system's items, one a line.
item_path() {
    LC_ALL=C.UTF-8 timeout -k 10 120 secret-tool search --all xdg:schema "$ORV_SCHEMA" system "$1" 2>&1 |
        sed -n 's/^\[\(.*\)\]$/\1/p'
}
orv inplace /u same /p Pw-Hyg-Claims-1
first=$(item_path INPLACE)
orv inplace /u same /p Pw-Hyg-Claims-2
expect_run 0 "$MSG_1441" ""
check "the same item" "$first" "$(item_path INPLACE)"
check "the new password" "Pw-Hyg-Claims-2" "$(timeout -k 10 120 secret-tool lookup system INPLACE)"
orv inplace /c

case_name "README.md: an outside item at the greatest time with the least random part is passed"
says README.md "an item at \`18446744073709551615-0000000000000000\` is simply passed"
printf '%s' Pw-Hyg-Claims-1 | timeout -k 10 120 secret-tool store --label=outside \
    xdg:schema "$ORV_SCHEMA" system PASSED user OLD generation 18446744073709551615-0000000000000000
orv passed /u new /p Pw-Hyg-Claims-2
expect_run 0 "$MSG_1441" ""
check "items" "system=PASSED user=NEW label=Orvane default logon for PASSED" "$(vault_items system PASSED)"
orv passed /c

case_name "README.md: an outside item at the greatest generation makes every set fail the same way"
says README.md "every set of that system then fails the same way (1464) before it writes, naming that item's \`generation\` and the \`secret-tool clear\` command that removes it"
printf '%s' Pw-Hyg-Claims-1 | timeout -k 10 120 secret-tool store --label=outside \
    xdg:schema "$ORV_SCHEMA" system STUCK user OLD generation 18446744073709551615-ffffffffffffffff
orv stuck /u new /p Pw-Hyg-Claims-2
check "exit code" 20 "$RUN_RC"
check_contains "the generation named" "${MSG_1464}the item with the generation 18446744073709551615-ffffffffffffffff" "$RUN_ERR"
check_contains "the command named" "secret-tool clear" "$RUN_ERR"
first=$RUN_ERR
orv stuck /u new /p Pw-Hyg-Claims-2
check "exit code" 20 "$RUN_RC"
check "the same reason" "$first" "$RUN_ERR"
check "items" "system=STUCK user=OLD label=outside" "$(vault_items system STUCK)"
orv stuck /c

E2E_SECRETS+=(Pw-Hyg-Claims-1 Pw-Hyg-Claims-2)
e2e_finish
