#!/usr/bin/env bash
# Items of the command's schema that another program stored, with generations of any text, in a
# private Secret Service: a set replaces every one of them, and the read that the suite's
# programs make (logonread) returns the new logon. A set never reports success while an item
# from before it is the one the system keeps.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"
sandbox_start
secret_file="$E2E_RUNS/secret"

# The generation of the outside item, and what it stands for. The second is an item as the
# command's previous releases wrote them, at a time not far ahead.
rows=(
    "09999999999999999999-0000000000000000|the top of the range that starts with a zero"
    "01867000000000000000-0123456789abcdef|an item of a previous release, written later"
    "10000000000000000000-0000000000000000|a clock past the year 2286"
    "18446744073709551615-0000000000000000|the greatest time with the least random part"
    "abc|text that is not a number"
    "|an empty generation"
    "$(printf '9%.0s' {1..200})-ffffffffffffffff|a far too long one"
)
for row in "${rows[@]}"; do
    generation=${row%%|*}
    case_name "an outside item with ${row#*|} gives way to a set"
    printf '%s' Pw-Hyg-Outside-1 | timeout -k 10 120 secret-tool store --label=outside \
        xdg:schema "$ORV_SCHEMA" system GEN user OLD generation "$generation"
    orv gen /u alice /p Pw-Hyg-Outside-2
    expect_run 0 "$MSG_1441" ""
    check "items" "system=GEN user=ALICE label=Orvane default logon for GEN" \
        "$(vault_items system GEN)"
    vault_secret "$secret_file" system GEN
    # The password itself stays out of what a failure prints.
    if printf '%s' Pw-Hyg-Outside-2 | cmp -s - "$secret_file"; then pass; else
        fail "secret-tool's lookup gives another password than the set's"
    fi
    check "the library's read" "ALICE same" "$(printf '%s' Pw-Hyg-Outside-2 | "$LOGONREAD" GEN)"
    orv gen /c
    expect_run 0 "$MSG_1463" ""
done
# A set's outcome does not depend on the random part it draws: against a fresh outside item at
# the greatest time, five sets in a row give the same exit code, and each passes the item.
codes=""
for try in 1 2 3 4 5; do
    printf '%s' Pw-Hyg-Outside-1 | timeout -k 10 120 secret-tool store --label=outside \
        xdg:schema "$ORV_SCHEMA" system MID user OLD generation 18446744073709551615-8000000000000000
    orv mid /u alice /p Pw-Hyg-Outside-2
    codes+="$RUN_RC "
    [[ "$(vault_items system MID)" == "system=MID user=ALICE label=Orvane default logon for MID" ]] ||
        codes+="(items: $(vault_items system MID)) "
    orv mid /c
done
case_name "five sets against an outside item at the greatest time"
check "exit codes" "0 0 0 0 0 " "$codes"

# After a clock set far ahead, every later set by another user wins over the last one, though
# the time part cannot grow past the greatest: the random part orders them.
case_name "six sets by different users after an item of a clock set far ahead"
printf '%s' Pw-Hyg-Outside-1 | timeout -k 10 120 secret-tool store --label=outside \
    xdg:schema "$ORV_SCHEMA" system AHEAD user OLD generation 18446744073709551614-0123456789abcdef
codes=""
for user in u1 u2 u3 u4 u5 u6; do
    orv ahead /u "$user" /p Pw-Hyg-Outside-2
    codes+="$RUN_RC "
done
check "exit codes" "0 0 0 0 0 0 " "$codes"
check "items" "system=AHEAD user=U6 label=Orvane default logon for AHEAD" "$(vault_items system AHEAD)"
check "the library's read" "U6 same" "$(printf '%s' Pw-Hyg-Outside-2 | "$LOGONREAD" AHEAD)"
orv ahead /c
expect_run 0 "$MSG_1463" ""

# Nothing the command can write orders above the greatest generation: every set fails the same
# way, before it writes, and names the item and the command that removes it.
case_name "an outside item at the very top of the range: every set fails and says what is kept"
printf '%s' Pw-Hyg-Outside-1 | timeout -k 10 120 secret-tool store --label=outside \
    xdg:schema "$ORV_SCHEMA" system TOP user OLD generation 18446744073709551615-ffffffffffffffff
first=""
for try in 1 2 3; do
    orv top /u "user$try" /p Pw-Hyg-Outside-2
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "reason" "${MSG_1464}the item with the generation 18446744073709551615-ffffffffffffffff" "$RUN_ERR"
    check_contains "what is kept" "The system keeps its default logon of the user OLD."$'\n' "$RUN_ERR"
    check "no claim of who wrote it" "" "$(grep -o 'did not write' <<<"$RUN_ERR")"
    [[ -z "$first" ]] && first=${RUN_ERR//user$try/USER}
    check "the same reason each time" "$first" "${RUN_ERR//user$try/USER}"
done
check "items" "system=TOP user=OLD label=outside" "$(vault_items system TOP)"
check "the library's read" "OLD same" "$(printf '%s' Pw-Hyg-Outside-1 | "$LOGONREAD" TOP)"
orv top /c
expect_run 0 "$MSG_1463" ""

# The reason's command for removing the item is one a user can paste into a shell as it is,
# whatever the system's name: it removes that item and runs nothing else (PWN, on the path of
# the shell that runs the pasted command, leaves a file when it runs).
canary=$E2E_RUNS/pasted
mkdir -p "$E2E_RUNS/bin"
printf '#!/bin/sh\ntouch "%s"\n' "$canary" >"$E2E_RUNS/bin/PWN"
chmod +x "$E2E_RUNS/bin/PWN"
for system in 'TWO WORDS' "IT'S" 'X$(PWN)X' '-LEADING'; do
    case_name "the command that removes an outside item at the top, for the system <$system>"
    printf '%s' Pw-Hyg-Outside-1 | timeout -k 10 120 secret-tool store --label=outside -- \
        xdg:schema "$ORV_SCHEMA" system "$system" user OLD generation 18446744073709551615-ffffffffffffffff
    check "items before" "system=$system user=OLD label=outside" "$(vault_items -- system "$system")"
    orv "$system" /u alice /p Pw-Hyg-Outside-2
    check "exit code" 20 "$RUN_RC"
    pasted=$(sed -n 's/.*remove that item (\(secret-tool clear .*\)) and set the default logon again.*/\1/p' <<<"$RUN_ERR")
    check_contains "the command" "secret-tool clear" "$pasted"
    PATH=$E2E_RUNS/bin:$PATH timeout -k 10 120 sh -c "$pasted" >/dev/null 2>&1
    check "items after the pasted command" "" "$(vault_items -- system "$system")"
    check "nothing else ran" "no" "$([[ -e $canary ]] && echo yes || echo no)"
    timeout -k 10 120 secret-tool clear -- system "$system" 2>/dev/null
    rm -f "$canary"
done

rm -f "$secret_file"
E2E_SECRETS+=(Pw-Hyg-Outside-1 Pw-Hyg-Outside-2)

e2e_finish
