#!/usr/bin/env bash
# KeePassXC with its one database locked, where a search waits until its user unlocks it (an
# "Unlock Database" window). Without a display, a set, a clear, a clear all and the suite's read
# each fail within a second naming the database, and open no window. At the display the run asks
# for the unlock and goes on once the test has typed the database's password into that window;
# an unlock that is dismissed fails the run saying so. No window is left open. Skipped (77) where
# KeePassXC, Xvfb or xdotool is not installed.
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
kpx_sandbox_start
desktop() { DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY "$@"; }
# unlock_windows SECONDS KEY: for that long, answers every "Unlock Database" window: "password"
# types the database's password and Return, anything else is sent as a key (Escape dismisses).
unlock_windows() {
    local end=$((SECONDS + $1)) window
    while ((SECONDS < end)); do
        for window in $(kpx_windows 'Unlock Database'); do
            if [[ "$2" == password ]]; then
                desktop xdotool windowfocus --sync "$window" type --delay 5 "$KPX_UNLOCK" \
                    >/dev/null 2>&1
                desktop xdotool key --clearmodifiers Return >/dev/null 2>&1
            else
                desktop xdotool windowfocus --sync "$window" key --clearmodifiers "$2" \
                    >/dev/null 2>&1
            fi
        done
        sleep 0.2
    done
}
ANSWERER=""
answering() {
    unlock_windows 60 "$1" &
    ANSWERER=$!
}
answered() { stop_pid 5 "the loop that answers KeePassXC's windows" "$ANSWERER"; }

orv sys1 /u user1 /p Pw-Hyg-Kpx-Locked-1
check "a set while the database is open" 0 "$RUN_RC"
kpx_sandbox_lock || fail "KeePassXC did not lock its database"

while IFS='|' read -r what message reason args; do
    case_name "without a display: $what"
    started=$(date +%s%3N)
    # shellcheck disable=SC2086
    orv $args
    elapsed=$(($(date +%s%3N) - started))
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "the reason names the database" "${message}the keyring \"" "$RUN_ERR"
    check_contains "the reason" "$reason" "$RUN_ERR"
    check "failed within a second (${elapsed} ms)" 1 "$((elapsed <= 1000))"
    check "windows opened" "" "$(kpx_windows)"
done <<ROWS
a set|$MSG_1464|is locked, and this command cannot answer the prompt that unlocks it|sys1 /u user2 /p Pw-Hyg-Kpx-Locked-2
a clear|$MSG_1465|is locked, and the default logons in it can be neither found nor removed|sys1 /c
a clear all|$MSG_1465|is locked, and the default logons in it can be neither found nor removed|/c
ROWS

case_name "without a display: the suite's read"
started=$(date +%s%3N)
read_out=$(printf %s Pw-Hyg-Kpx-Locked-1 | timeout -k 5 60 "$LOGONREAD" SYS1 2>&1)
elapsed=$(($(date +%s%3N) - started))
check_contains "the read's reason" "is locked, and this command cannot answer" "$read_out"
check "the read failed within a second (${elapsed} ms)" 1 "$((elapsed <= 1000))"
check "windows opened by the read" "" "$(kpx_windows)"

case_name "at the display: the unlock dismissed"
answering Escape
desktop orv sys1 /c
answered
check "exit code" 20 "$RUN_RC"
check_contains "the reason" "${MSG_1465}the keyring is locked, and the prompt that unlocks it was dismissed" "$RUN_ERR"
check "windows left open" "" "$(kpx_windows_closed)"
check "the database is still locked" 0 "$(kpx_locked; echo $?)"

case_name "at the display: unlocked at the prompt, the clear goes on"
answering password
desktop orv sys1 /c
answered
expect_run 0 "$MSG_1463" ""
check "windows left open" "" "$(kpx_windows_closed)"
check "what KeePassXC holds for SYS1" "" \
    "$(timeout -k 5 30 secret-tool search --all xdg:schema "$ORV_SCHEMA" system SYS1 2>&1 |
        sed -n 's/^attribute\.user = //p')"

e2e_finish
