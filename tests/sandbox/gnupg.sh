# A private GnuPG home and password store for the end-to-end scripts (sourced, after e2e_lib.sh).
#
# gpg_sandbox_start makes a temporary HOME with its own XDG folders and GNUPGHOME, a key without
# a passphrase (fingerprint in GPG_KEY), a password store initialised with it by `pass init`, and
# the line that chooses it in the user's vault.conf. No session bus: every variable that could
# lead to one, or to the user's own keyring, GnuPG home or store, is replaced or removed. The
# GnuPG agent started in it is stopped, and the folder removed, when the script ends. (`pass` is
# assert_lib.sh's tally: the password manager is run as `command pass`.)
#
# After it: GPG_SANDBOX (the temporary folder; HOME is inside it), GPG_KEY, STORE (the store).

# shellcheck source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

GPG_SANDBOX=""

gpg_sandbox_require() {
    need_tools "gnupg, gpg-agent, pass, git" gpg gpgconf gpg-agent command pass git || exit 1
}

# The sandbox's daemons (gpg-agent, and whatever else gpgconf started for it).
gpg_sandbox_daemons() { pgrep -u "$(id -u)" -f -- "--homedir $GNUPGHOME"; }
gpg_sandbox_gone() { ! gpg_sandbox_daemons >/dev/null; }

# Stops the daemons, and returns once they have gone. One stopped with SIGSTOP is let go on
# first, or it could not answer gpgconf.
gpg_sandbox_stop() {
    local pid
    if [[ -n "$GPG_SANDBOX" ]]; then
        for pid in $(gpg_sandbox_daemons); do kill -CONT "$pid" 2>/dev/null; done
        timeout -k 5 30 gpgconf --kill all >/dev/null 2>&1
        if ! wait_until 10 "the sandbox's GnuPG daemons to end" gpg_sandbox_gone; then
            for pid in $(gpg_sandbox_daemons); do kill -KILL "$pid" 2>/dev/null; done
        fi
        rm -rf "$GPG_SANDBOX"
    fi
    GPG_SANDBOX=""
}

# gpg_new_key NAME [ALGO USAGE [PASSPHRASE]]: makes a key in GNUPGHOME, prints its fingerprint.
gpg_new_key() {
    local name=$1 algo=${2:-default} usage=${3:-default} passphrase=${4:-}
    gpg --batch --pinentry-mode loopback --passphrase "$passphrase" \
        --quick-gen-key "$name <${name// /-}@orvane.invalid>" "$algo" "$usage" never >/dev/null 2>&1 || return 1
    gpg --list-keys --with-colons "<${name// /-}@orvane.invalid>" | awk -F: '/^fpr/ { print $10; exit }'
}

gpg_sandbox_start() {
    gpg_sandbox_require
    # gpg-agent keeps its sockets in GNUPGHOME, and a socket's path holds at most 107 bytes
    # ("$GPG_SANDBOX/home/.gnupg/S.gpg-agent.browser"): below a TMPDIR that deep (autopkgtest's
    # within a test run's) gpg cannot start its agent, so the sandbox goes to /tmp instead.
    local base=${TMPDIR:-/tmp}
    local name=orvlogon-sandbox.XXXXXX
    ((${#base} + 1 + ${#name} + 33 > 107)) && base=/tmp
    GPG_SANDBOX=$(mktemp -d "$base/$name") || { echo "no sandbox folder could be made in $base"; exit 1; }
    on_exit gpg_sandbox_stop
    sandbox_home "$GPG_SANDBOX"
    export GNUPGHOME="$GPG_SANDBOX/home/.gnupg" GIT_CONFIG_NOSYSTEM=1
    STORE=$HOME/.password-store
    mkdir -m 700 "$GNUPGHOME"
    # The commits of `command pass git` need a name; the machine's own git settings are not read.
    git config --global user.name "Orvane Test"
    git config --global user.email "test@orvane.invalid"
    if ! GPG_KEY=$(gpg_new_key "Orvane Test") || [[ -z "$GPG_KEY" ]]; then
        echo "the sandbox's GnuPG key could not be made"
        exit 1
    fi
    if ! command pass init "$GPG_KEY" >/dev/null; then
        echo "command pass init failed in the sandbox"
        exit 1
    fi
    mkdir -p "$XDG_CONFIG_HOME/orvane"
    printf 'vault = password-store\n' >"$XDG_CONFIG_HOME/orvane/vault.conf"
}

# ---- Looking into the store with pass, independently of the command ------------------------------

# store_entries: every entry under orvane/, one path per line (as pass names them), sorted.
store_entries() {
    [[ -d "$STORE/orvane" ]] || return 0
    (cd "$STORE" && find orvane -name '*.gpg' -printf '%p\n' | sed 's/\.gpg$//' | LC_ALL=C sort)
}

# store_secret ENTRY PASSWORD: "same" when `command pass show ENTRY` prints exactly PASSWORD, "other"
# when it prints something else, "unreadable" when it fails. Nothing is written to a file.
store_secret() {
    local shown
    if ! shown=$(command pass show "$1" 2>/dev/null; printf x); then echo unreadable; return; fi
    if [[ "${shown%x}" == "$2" ]]; then echo same; else echo other; fi
}

# logon_read SYSTEM PASSWORD: what the core library's read gives (test tool logonread): "USER
# same", "USER other", "none", or "failure: REASON".
# A read that has not ended after ORV_E2E_RUN_S seconds (default 300) is stopped, and says so.
logon_read() {
    local rc=0
    printf '%s' "$2" | timeout -k 10 "${ORV_E2E_RUN_S:-300}" "$LOGONREAD" "$1" || rc=$?
    ((rc == 124)) && echo "waited ${ORV_E2E_RUN_S:-300} s for the read of $1 to end; stopped it" >&2
    return "$rc"
}
