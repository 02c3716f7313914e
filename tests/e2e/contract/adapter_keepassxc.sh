# The vault contract's adapter for KeePassXC as the Secret Service, in a private sandbox
# (tests/sandbox/keepassxc.sh). It is looked into with secret-tool as gnome-keyring is, so it
# takes the gnome-keyring adapter's looks (entries, labels, foreign items, outside generations)
# and gives its own sandbox, runs and writes. Needs ORVLOGON and LOGONREAD; without KeePassXC
# the contract is skipped (77), saying so.
# shellcheck source=adapter_gnome_keyring.sh
. "$contract_dir/adapter_gnome_keyring.sh"
# shellcheck source=../../sandbox/keepassxc.sh
. "$e2e_dir/../sandbox/keepassxc.sh"
linux_sandbox kpx_sandbox_start kpx_sandbox_stop
if ! kpx_sandbox_require; then
    echo "skipped: KeePassXC as the Secret Service needs these tools"
    exit 77
fi

# The command runs as a program of the desktop that KeePassXC is on, with its display; while
# the vault is made to refuse, as a script without one (over SSH, say), for which nobody could
# unlock the database.
KPX_HEADLESS=0
adapter_run() {
    if ((KPX_HEADLESS)); then
        timeout -k 10 "${ORV_E2E_RUN_S:-300}" "$ORVLOGON" "$@"
    else
        DISPLAY=$KPX_DISPLAY XAUTHORITY=$KPX_XAUTHORITY \
            timeout -k 10 "${ORV_E2E_RUN_S:-300}" "$ORVLOGON" "$@"
    fi
}

# KeePassXC keeps a secret's content type: the entries are read from secret-tool search.
# shellcheck source=secret_tool_search.sh
. "$contract_dir/secret_tool_search.sh"
adapter_entries() { secret_tool_entries "$GK_SCHEMA" "$1"; }

# secret-tool stores with replace=true, which KeePassXC grants only for an item that the same
# client made: over an item of the command's (whose attributes include these) it opens a window
# that asks the user. So an entry is written as another program can without one: what it would
# replace is removed first, then the entry is stored.
adapter_put() {
    timeout -k 10 120 secret-tool clear xdg:schema "$GK_SCHEMA" system "$1" user "$2" \
        ${4:+generation "$4"}
    printf '%s' "$3" | timeout -k 10 120 secret-tool store --label="Orvane default logon for $1" \
        xdg:schema "$GK_SCHEMA" system "$1" user "$2" ${4:+generation "$4"}
}

# A locked database refuses a run that has no display; it is opened again by starting KeePassXC
# anew, as the user would by typing the database's password.
adapter_refuse_start() { kpx_sandbox_lock && KPX_HEADLESS=1; }
adapter_refuse_end() {
    KPX_HEADLESS=0
    kpx_sandbox_unlock >&2
}

# Fewer runs at once than on gnome-keyring, and one round each (the rounds on gnome-keyring cover
# the order; here it is KeePassXC's prompts): each run waits for KeePassXC's prompts, and
# KeePassXC answers one client at a time.
adapter_race_size() {
    case $1 in
        concurrency) printf '12 1\n' ;;
        *) printf '6 1\n' ;;
    esac
}
