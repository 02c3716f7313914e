#!/usr/bin/env bash
# KeePassXC as it ships (its confirmation of access on), where an earlier run's item is locked
# for every later one while the database is open. Without a display, each set over it, clear,
# clear all and read fails at once with the true reason (KeePassXC asks to confirm the access),
# never "the keyring is locked", changes nothing and opens no window. At the display, an access
# that the user denies fails the set with that said, is not asked for again (one window), and
# leaves no window open; one that the user allows lets the read through. The contract (adapter
# keepassxc_shipped) runs the rest at the display. Skipped (77) where KeePassXC, Xvfb or xdotool
# is not installed.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keepassxc.sh"
: "${LOGONREAD:?LOGONREAD must name logonread}"
if ! kpx_sandbox_require; then
    echo "skipped"
    exit 77
fi
kpx_sandbox_start --shipped
desktop() { DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY "$@"; }
ANSWERER=""
# answering KEY [SEEN]: answers the windows that come with KEY, SEEN as kpx_answer_windows has it.
answering() {
    kpx_answer_windows 120 "$1" "${2:-}" &
    ANSWERER=$!
}
answered() { stop_pid 5 "the loop that answers KeePassXC's windows" "$ANSWERER"; }
# What KeePassXC holds for SYS1, as the user reads it at the desktop (allowing secret-tool).
held() {
    answering Return
    desktop timeout -k 5 60 secret-tool search --all --unlock xdg:schema "$ORV_SCHEMA" system SYS1 \
        2>&1 | sed -n 's/^attribute\.user = //p'
    answered
}

case_name "a first set needs no access to an item"
orv sys1 /u user1 /p Pw-Hyg-Kpx-Shipped-1
check "exit code" 0 "$RUN_RC"
check "standard output" "$MSG_1441"$'\n' "$RUN_OUT"

# Each run below is a new client, for which the item of the first set is locked.
while IFS='|' read -r what message args; do
    case_name "without a display: $what"
    started=$SECONDS
    # shellcheck disable=SC2086
    orv $args
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "standard error" "$message" "$RUN_ERR"
    check_contains "the reason" "asks its user to confirm that this command may use" "$RUN_ERR"
    check_contains "where to allow it" "Access Request window" "$RUN_ERR"
    if [[ "$RUN_ERR" == *"locked"* ]]; then fail "says locked while the database is open: $RUN_ERR"; else pass; fi
    if ((SECONDS - started <= 2)); then pass; else fail "took $((SECONDS - started)) s, not at once"; fi
    check "windows opened" "" "$(kpx_windows)"
done <<ROWS
the same user again|$MSG_1464|sys1 /u user1 /p Pw-Hyg-Kpx-Shipped-2
another user|$MSG_1464|sys1 /u user2 /p Pw-Hyg-Kpx-Shipped-3
a clear|$MSG_1465|sys1 /c
a clear all|$MSG_1465|/c
ROWS

case_name "without a display: the suite's read"
started=$SECONDS
read_out=$(timeout -k 5 60 "$LOGONREAD" --hex SYS1 2>&1)
check_contains "the read's reason" "asks its user to confirm that this command may use" "$read_out"
if ((SECONDS - started <= 2)); then pass; else fail "the read took $((SECONDS - started)) s"; fi
check "windows opened by the read" "" "$(kpx_windows)"
check "what KeePassXC holds after the refused runs" "USER1" "$(held)"

# A refusal that the user gave is final: the run shows its window once, and asks nothing again.
case_name "at the display: the access denied"
seen=$SANDBOX_ROOT/denied-windows
: >"$seen"
answering Escape "$seen"
desktop orv sys1 /u user2 /p Pw-Hyg-Kpx-Shipped-4
answered
check "exit code" 20 "$RUN_RC"
check "Access Request windows shown" 1 "$(grep -c . "$seen")"
check_contains "standard error" "$MSG_1464" "$RUN_ERR"
check_contains "the reason" "asks its user to confirm that this command may use" "$RUN_ERR"
check_contains "the reason" "the access denied" "$RUN_ERR"
if [[ "$RUN_ERR" == *"locked"* ]]; then fail "says locked while the database is open: $RUN_ERR"; else pass; fi
check "windows left open" "" "$(kpx_windows_closed)"
check "what KeePassXC holds after the denied set" "USER1" "$(held)"

case_name "at the display: the access allowed, the read"
answering Return
read_out=$(desktop timeout -k 5 60 "$LOGONREAD" --hex SYS1 2>&1)
answered
check "the read" "USER1	$(hex Pw-Hyg-Kpx-Shipped-1)" "$read_out"
check "windows left open" "" "$(kpx_windows_closed)"

e2e_finish
