#!/usr/bin/env bash
# The administrator's policy file pins the vault for every user: its line "vault = NAME" wins
# over the user's vault.conf. Any other value there is a policy that cannot be understood, which
# turns the command off.
#
# Needs ORV_POLICY_FILE (the path built into the library) and ORV_BUILD_DIR: the file is written
# only when it lies inside the build tree, never at a path of the machine's own (policy_lib.sh).
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=policy_lib.sh
. "$here/policy_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"

policy_take_path
gpg_sandbox_start
conf=$XDG_CONFIG_HOME/orvane/vault.conf

# policy file | user's vault.conf | where the logon goes: "store", or the start of the reason
rows=(
    "vault = password-store|vault = secret-service|store"
    "4301 = 1\nvault = password-store # every user|# none chosen|store"
    "vault = secret-service|vault = password-store|no D-Bus session bus is reachable"
    "# no vault pinned|vault = password-store|store"
    "vault = password-store|vault = rubbish|store"
)
for row in "${rows[@]}"; do
    IFS='|' read -r pinned chosen where <<<"$row"
    printf "$pinned\n" >"$policy"
    printf "$chosen\n" >"$conf"
    case_name "policy <$pinned>, vault.conf <$chosen>"
    orv sys1 /u user1 /p Pw-Hyg-Pinned-31
    if [[ $where == store ]]; then
        expect_run 0 "$MSG_1441" ""
        check "entries" "orvane/SYS1/USER1" "$(store_entries)"
        orv /c
        expect_run 0 "$MSG_1463" ""
    else
        check "exit code" 20 "$RUN_RC"
        check_contains "reason" "$MSG_1464$where" "$RUN_ERR"
        check "entries" "" "$(store_entries)"
    fi
done

case_name "a vault the policy cannot name turns the command off"
printf 'vault = pass\n' >"$policy"
printf 'vault = password-store\n' >"$conf"
for argline in "sys1 /u user1 /p Pw-Hyg-Pinned-32" "/c" "/?"; do
    read -r -a args <<<"$argline"
    orv "${args[@]}"
    expect_run 20 "" ""
done
check "entries" "" "$(store_entries)"

# The vault's choice reads the policy file as the policy does: no wait on a FIFO, and a link
# to nothing is a file that cannot be opened, never "no policy".
for kind in fifo dangling; do
    case_name "policy file: $kind, read through the library"
    rm -f "$policy"
    if [[ $kind == fifo ]]; then mkfifo "$policy"; else ln -s "$GPG_SANDBOX/nothing-here" "$policy"; fi
    printf 'vault = password-store\n' >"$conf"
    got=$(printf '%s' - | timeout -k 2 20 "$LOGONREAD" sys1)
    check_contains "the read" "failure: the administrator's policy file $policy " "$got"
    orv /c
    expect_run 20 "" ""
done
rm -f "$policy"

# A policy that turns everything off leaves no vault to use either, whichever line is at fault.
case_name "a policy that cannot be understood, read through the library"
printf '4301 : off\nvault = password-store\n' >"$policy"
got=$(printf '%s' - | timeout -k 2 20 "$LOGONREAD" sys1)
check "the read" "failure: the administrator's policy file $policy cannot be understood: line 1: the line is not of the form NUMBER = VALUE." "$got"
rm -f "$policy"

e2e_finish
