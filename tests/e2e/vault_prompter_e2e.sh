#!/usr/bin/env bash
# gnome-keyring's prompts where a person answers them: a private X display (Xvfb) with
# gnome-keyring's prompter (gcr-prompter) on the sandbox's bus, whose windows the test answers
# with xdotool. A set on the locked keyring shows the window that unlocks it once; dismissed
# there, the set fails saying so, stores nothing, shows no window again and leaves none open.
# Skipped (77) where Xvfb, xauth, xdotool or the prompter (gcr) is not installed.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"
PROMPTER=/usr/libexec/gcr-prompter
if ! need_tools "xvfb, xauth, xdotool" Xvfb xauth xdotool || [[ ! -x "$PROMPTER" ]]; then
    echo "skipped"
    exit 77
fi
sandbox_start
root=$SANDBOX_ROOT

XVFB_PID="" PROMPTER_PID=""
display_stop() {
    [[ -n "$PROMPTER_PID" ]] && stop_pid 5 "the prompter" "$PROMPTER_PID"
    [[ -n "$XVFB_PID" ]] && stop_pid 10 "the private X display" "$XVFB_PID"
    PROMPTER_PID="" XVFB_PID=""
}
on_exit display_stop

sandbox_x_display "$root"
XVFB_PID=$SANDBOX_X_PID
export DISPLAY=$SANDBOX_X_DISPLAY XAUTHORITY=$SANDBOX_X_AUTHORITY

# The prompter joins the sandbox's bus, where nothing is started on demand.
"$PROMPTER" >"$root/prompter.log" 2>&1 </dev/null &
PROMPTER_PID=$!
prompter_named() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.gnome.keyring.SystemPrompter |
        grep -q 'boolean true'
}
wait_until 60 "the prompter to take its name" prompter_named ||
    { cat "$root/prompter.log"; fail "the prompter did not come up"; e2e_finish; }

windows() { xdotool search --onlyvisible --name . 2>/dev/null; }
no_window() { [[ -z "$(windows)" ]]; }
# dismissing SEEN: for a minute, presses Escape in every window that comes, and adds the id of
# each to SEEN the first time.
dismissing() {
    local end=$((SECONDS + 60)) window
    while ((SECONDS < end)); do
        for window in $(windows); do
            grep -qx "$window" "$1" 2>/dev/null || echo "$window" >>"$1"
            xdotool windowfocus --sync "$window" key --clearmodifiers Escape >/dev/null 2>&1
        done
        sleep 0.1
    done
}

case_name "at a display: the unlock dismissed by the person there"
sandbox_lock_keyring
seen=$root/windows
: >"$seen"
dismissing "$seen" &
dismisser=$!
orv prompted /u user1 /p Pw-Hyg-Prompter-1
stop_pid 5 "the loop that dismisses the windows" "$dismisser"
check "exit code" 20 "$RUN_RC"
check "standard output" "" "$RUN_OUT"
check_contains "the reason" \
    "${MSG_1464}the keyring is locked, and the prompt that unlocks it was dismissed" "$RUN_ERR"
check "windows shown" 1 "$(grep -c . "$seen")"
wait_until 5 "the prompt's window to close" no_window
check "windows left open" "" "$(windows)"
sandbox_unlock_keyring >/dev/null
check "what the keyring holds" "" "$(vault_items system PROMPTED)"

e2e_finish
