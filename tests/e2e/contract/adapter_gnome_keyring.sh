# The vault contract's adapter for gnome-keyring as the Secret Service, in a private sandbox
# (tests/sandbox/keyring.sh), looked into with secret-tool. Needs ORVLOGON and LOGONREAD.
# shellcheck source=../../sandbox/keyring.sh
. "$e2e_dir/../sandbox/keyring.sh"
# shellcheck source=linux_adapter_lib.sh
. "$contract_dir/linux_adapter_lib.sh"
linux_sandbox sandbox_start sandbox_stop

GK_SCHEMA=org.orvane.Security.DefaultLogon

# The user IDs of SYSTEM's items of the command's schema, one a line (attribute lines come on
# standard error, unbuffered, in order with the rest).
gk_users() {
    timeout -k 10 120 stdbuf -o0 secret-tool search --all xdg:schema "$GK_SCHEMA" system "$1" 2>&1 |
        sed -n 's/^attribute\.user = //p'
}

# Every item of the command's for SYSTEM is labelled with the system's name.
adapter_check_entries() {
    local labels
    labels=$(timeout -k 10 120 stdbuf -o0 secret-tool search --all xdg:schema "$GK_SCHEMA" \
        system "$1" 2>&1 | sed -n 's/^label = //p' | sort -u)
    [[ -z "$labels" ]] && return 0
    check "the label of $1's item" "Orvane default logon for $1" "$labels"
}

adapter_entries() {
    local user
    gk_users "$1" | while IFS= read -r user; do
        printf '%s\t%s\n' "$user" "$(timeout -k 10 120 secret-tool lookup xdg:schema "$GK_SCHEMA" \
            system "$1" user "$user" | od -An -v -tx1 | tr -d ' \n')"
    done | sort
}

adapter_put() {
    printf '%s' "$3" | timeout -k 10 120 secret-tool store --label="Orvane default logon for $1" \
        xdg:schema "$GK_SCHEMA" system "$1" user "$2" ${4:+generation "$4"}
}

# Another program's item has the attributes of one of ours, but not the command's schema.
adapter_put_foreign() {
    printf '%s' "$2" | timeout -k 10 120 secret-tool store --label="Another program" \
        system SYS1 user USER1 service "$1"
}
adapter_foreign() { timeout -k 10 120 secret-tool lookup service "$1"; }
adapter_drop_foreign() { timeout -k 10 120 secret-tool clear service "$1"; }

# Generations the command never writes: text that sorts after every one of its own, a time past
# any clock, none at all.
adapter_outside_generations() { printf '%s\n' zzz 99999999999999999999-ffffffffffffffff ""; }

# A locked keyring refuses, without a prompt.
adapter_refuse_start() { sandbox_lock_keyring; }
adapter_refuse_end() { sandbox_unlock_keyring >&2; }

# gnome-keyring takes many clients at once: 100 sets of one system, 20 times; 40 sets racing
# clears; 64 runs each on a system of its own.
adapter_race_size() {
    case $1 in
        overlap) printf '100 20\n' ;;
        concurrency) printf '64 1\n' ;;
        *) printf '40 5\n' ;;
    esac
}
