# The vault contract's adapter for KWallet (kwalletd5) as the Secret Service, in a private
# sandbox (tests/sandbox/kwallet.sh). It is looked into with secret-tool as gnome-keyring is, so
# it takes the gnome-keyring adapter's looks and writes, and gives its own sandbox. Needs
# ORVLOGON and LOGONREAD; without kwalletd5 the contract is skipped (77), saying so.
#
# kwalletd5 5.103 gets the encrypted session wrong with about one client in a hundred, whichever
# client it is (the command, its library's read, secret-tool):
# - OpenSession refuses a client's key as shorter than it takes ("Client public key size is
#   invalid");
# - or a secret sent does not decrypt at the other end: CreateItem makes the item (its
#   attributes, no secret) and then refuses the call ("Can't find session"), and a secret read
#   comes back as one the client cannot decrypt.
# A new client gets a new session. So what the tests do with secret-tool to look into the vault
# or to write an entry of their own is done once more when it met such a session.
# shellcheck source=adapter_gnome_keyring.sh
. "$contract_dir/adapter_gnome_keyring.sh"
# shellcheck source=../../sandbox/kwallet.sh
. "$e2e_dir/../sandbox/kwallet.sh"
linux_sandbox kw_sandbox_start kw_sandbox_stop
if ! kw_sandbox_require; then
    echo "skipped: KWallet as the Secret Service needs these"
    exit 77
fi

# A locked wallet refuses a run: its unlock would ask for the wallet's password in a window, and
# the command, without a display, asks for none. It is opened again as a login opens it.
adapter_refuse_start() { kw_sandbox_lock; }
adapter_refuse_end() { kw_sandbox_unlock >&2; }

# kw_stable COMMAND...: COMMAND's output once two runs in a row agree (at most five runs): a
# look that met a bad session says something else than the one before or after it.
kw_stable() {
    local last now try
    last=$("$@")
    for try in 2 3 4 5; do
        now=$("$@")
        [[ "$now" == "$last" ]] && break
        last=$now
    done
    printf '%s\n' "$now"
}

# kwalletd5 keeps a secret's content type, as KeePassXC does: the entries are read from
# secret-tool search.
# shellcheck source=secret_tool_search.sh
. "$contract_dir/secret_tool_search.sh"
adapter_entries() { kw_stable secret_tool_entries "$GK_SCHEMA" "$1"; }
eval "kw_read_once() $(declare -f adapter_read | tail -n +2)"
adapter_read() { kw_stable kw_read_once "$1"; }
eval "kw_foreign_once() $(declare -f adapter_foreign | tail -n +2)"
adapter_foreign() { kw_stable kw_foreign_once "$1"; }

# A store that met a bad session may have left its item without a secret: the items of those
# attributes go, and it is stored once more.
eval "kw_put_once() $(declare -f adapter_put | tail -n +2)"
adapter_put() {
    local try
    for try in 1 2; do
        kw_put_once "$@" 2>/dev/null && return 0
        timeout -k 10 120 secret-tool clear xdg:schema "$GK_SCHEMA" system "$1" user "$2" \
            ${4:+generation "$4"}
    done
    kw_put_once "$@"
}
eval "kw_put_foreign_once() $(declare -f adapter_put_foreign | tail -n +2)"
adapter_put_foreign() {
    local try
    for try in 1 2; do
        kw_put_foreign_once "$@" 2>/dev/null && return 0
        timeout -k 10 120 secret-tool clear service "$1"
    done
    kw_put_foreign_once "$@"
}

# The command's own runs are not run again: the library opens a new session where kwalletd5
# refused one, and writes once more in a new session where kwalletd5 refused a write as sent in
# a session it cannot find, so that a refusal of kwalletd5's reaches the contract only as it
# would reach a user, and fails it.

# Few runs at once, one round each: kwalletd5 answers one client at a time, and the order of
# runs at once is covered on gnome-keyring; here it is kwalletd5's sessions and refusals.
adapter_race_size() {
    case $1 in
        overlap) printf '8 2\n' ;;
        concurrency) printf '16 1\n' ;;
        *) printf '8 1\n' ;;
    esac
}
