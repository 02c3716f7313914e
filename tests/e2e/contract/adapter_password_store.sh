# The vault contract's adapter for the password store (pass layout), with a private GnuPG home,
# key and store (tests/sandbox/gnupg.sh) and no session bus, looked into with pass. Needs ORVLOGON
# and LOGONREAD. (`pass` is the tally's: the password manager runs as `command pass`.)
# shellcheck source=../../sandbox/gnupg.sh
. "$e2e_dir/../sandbox/gnupg.sh"
# shellcheck source=linux_adapter_lib.sh
. "$contract_dir/linux_adapter_lib.sh"
# The store is kept in git, as `pass git init` makes it: every change is then one commit.
pass_store_start() { gpg_sandbox_start && command pass git init >/dev/null 2>&1; }
linux_sandbox pass_store_start gpg_sandbox_stop

# Entries are orvane/SYSTEM/USER; the contract's names need no escaping.
adapter_entries() {
    local entry
    [[ -d "$STORE/orvane/$1" ]] || return 0
    (cd "$STORE" && find "orvane/$1" -mindepth 1 -maxdepth 1 -name '*.gpg') | while IFS= read -r entry; do
        entry=${entry%.gpg}
        printf '%s\t%s\n' "${entry##*/}" \
            "$(timeout -k 10 120 pass show "$entry" | od -An -v -tx1 | tr -d ' \n')"
    done | sort
}

adapter_put() {
    printf '%s' "$3" | timeout -k 10 120 pass insert -m -f "orvane/$1/$2" >/dev/null
}

adapter_put_foreign() {
    printf '%s' "$2" | timeout -k 10 120 pass insert -m -f "$1" >/dev/null
}
adapter_foreign() { timeout -k 10 120 pass show "$1"; }
adapter_drop_foreign() { timeout -k 10 120 pass rm -f "$1" >/dev/null; }

# A store whose key list names a key that GnuPG does not have cannot encrypt a new entry.
adapter_refuse_start() {
    cp "$STORE/.gpg-id" "$GPG_SANDBOX/gpg-id.kept" &&
        printf '0123456789ABCDEF0123456789ABCDEF01234567\n' >"$STORE/.gpg-id"
}
adapter_refuse_end() { mv "$GPG_SANDBOX/gpg-id.kept" "$STORE/.gpg-id"; }

# A system with no entry left has no folder either.
adapter_check_entries() {
    [[ -n "$(find "$STORE/orvane/$1" -name '*.gpg' 2>/dev/null)" ]] && return 0
    check "the folder of $1, which holds no entry" "" "$(ls "$STORE/orvane" 2>/dev/null | grep -x "$1")"
}

# Runs on one store take turns, and none waits long: 64 sets of one system at once, and each a
# commit; 16 sets racing clears; 64 runs each on a system of its own.
adapter_race_size() {
    case $1 in
        overlap | concurrency) printf '64 1\n' ;;
        *) printf '16 2\n' ;;
    esac
}

pass_commits() { command pass git rev-list --count HEAD; }
adapter_round_start() { PASS_COMMITS=$(pass_commits); }
# After every round: nothing left uncommitted, no temporary file of the command's; after sets of
# one system, one commit per set that reported success.
adapter_round_end() {
    local sets=0 i
    if [[ $1 == overlap ]]; then
        for ((i = 1; i <= $2; i++)); do
            [[ ${VERDICT[OVERLAP-$3-$i]} == ok ]] && sets=$((sets + 1))
        done
        check "commits of round $3: one per set" "$sets" "$(($(pass_commits) - PASS_COMMITS))"
    fi
    check "nothing uncommitted" "" "$(command pass git status --porcelain)"
    check "no temporary file left" "" "$(find "$STORE" -name '.orvlogon-*')"
}
