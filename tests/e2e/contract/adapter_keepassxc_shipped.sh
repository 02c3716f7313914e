# The vault contract's adapter for KeePassXC as it ships (tests/sandbox/keepassxc.sh --shipped):
# every client is asked about before it may use an item that another client made, which every run
# of the command after the first, the library's read and secret-tool all are. A loop in the
# background answers each "Access Request" window as a user at the desktop would, by allowing
# the access; the command and the read run at that desktop. After every look into the vault, no
# window that a run opened may be left open. Otherwise as adapter_keepassxc.sh.
# shellcheck source=adapter_keepassxc.sh
. "$contract_dir/adapter_keepassxc.sh"
KPX_ANSWERER=""
kpx_shipped_start() {
    kpx_sandbox_start --shipped || return 1
    # Longer than any run of the contract: stopped with the sandbox.
    kpx_answer_windows 3600 &
    KPX_ANSWERER=$!
}
kpx_shipped_stop() {
    [[ -n "$KPX_ANSWERER" ]] && stop_pid 5 "the loop that answers KeePassXC's windows" "$KPX_ANSWERER"
    KPX_ANSWERER=""
    kpx_sandbox_stop
}
linux_sandbox kpx_shipped_start kpx_shipped_stop

# secret-tool shows the secret of an item only once it is unlocked for it, which it asks for.
adapter_entries() { secret_tool_entries "$GK_SCHEMA" "$1" --unlock; }

# Fewer runs at once than with the confirmation off, where the races run in full (CI runs only the
# cases of one run at a time here: tests/e2e.cmake).
adapter_race_size() { printf '4 1\n'; }

adapter_read() {
    if ((KPX_HEADLESS)); then
        LD_LIBRARY_PATH=$LOGONREAD_LIBS timeout -k 10 120 "$LOGONREAD" --hex "$1"
    else
        DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY LD_LIBRARY_PATH=$LOGONREAD_LIBS \
            timeout -k 10 120 "$LOGONREAD" --hex "$1"
    fi
}

# The labels are checked as on gnome-keyring, and then the windows: after each look when no
# runs race (while they do, the windows of those still running are open), else once the round
# has ended.
eval "$(declare -f adapter_check_entries | sed '1s/adapter_check_entries/kpx_check_labels/')"
KPX_RACING=0
adapter_check_entries() {
    kpx_check_labels "$1"
    ((KPX_RACING)) ||
        check "KeePassXC's windows left open after the runs on $1" "" "$(kpx_windows_closed)"
}
adapter_round_start() { KPX_RACING=1; }
adapter_round_end() {
    KPX_RACING=0
    check "KeePassXC's windows left open after the round of $1" "" "$(kpx_windows_closed)"
}
