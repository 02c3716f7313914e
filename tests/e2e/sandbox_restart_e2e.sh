#!/usr/bin/env bash
# A keyring daemon that dies while it starts, as gnome-keyring-daemon now and then does on a busy
# machine: the sandbox starts it once more and says so with what it wrote; a daemon that dies a
# second time fails the start, saying what it wrote. The daemon is the real one behind a stand-in
# of the same name, first in PATH, that ends the first N of its starts itself.
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_prelude.sh
. "$here/e2e_prelude.sh"

real=$(command -v gnome-keyring-daemon) || {
    echo "gnome-keyring-daemon is missing (Debian package gnome-keyring): skipped"
    exit 77
}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-restart.XXXXXX")
on_exit "rm -rf '$work'"
mkdir "$work/bin"
cat >"$work/bin/gnome-keyring-daemon" <<STANDIN
#!/usr/bin/env bash
starts=\$(cat "$work/starts" 2>/dev/null || echo 0)
echo \$((starts + 1)) >"$work/starts"
if ((starts < \$(cat "$work/deaths"))); then
    echo "stand-in: start \$((starts + 1)) ends before it is ready" >&2
    exit 3
fi
exec "$real" "\$@"
STANDIN
chmod +x "$work/bin/gnome-keyring-daemon"

# start DEATHS: a sandbox started in a shell of its own, whose daemon dies DEATHS times first;
# sets RC, OUT (standard output and error) and STARTS.
start() {
    echo "$1" >"$work/deaths"
    rm -f "$work/starts"
    OUT=$(PATH="$work/bin:$PATH" bash -c '
        . "$1/../sandbox/keyring.sh"
        sandbox_start
        sandbox_default_unlocked && echo "the keyring is up, unlocked"' _ "$here" 2>&1)
    RC=$?
    STARTS=$(cat "$work/starts")
}

case_name "a daemon that dies once while it starts"
start 1
check "exit status" 0 "$RC"
check "starts of the daemon" 2 "$STARTS"
check_contains "the log says it was started once more" "is started once more" "$OUT"
check_contains "the log shows what it wrote" "stand-in: start 1 ends before it is ready" "$OUT"
check_contains "the keyring came up" "the keyring is up, unlocked" "$OUT"

case_name "a daemon that dies twice while it starts"
start 2
check "exit status" 1 "$RC"
check "starts of the daemon" 2 "$STARTS"
check_contains "the failure names the second end" "a second time" "$OUT"
check_contains "the failure shows what it wrote" "stand-in: start 2 ends before it is ready" "$OUT"
check "the keyring did not come up" "" "$(grep -F 'the keyring is up' <<<"$OUT")"

case_name "a daemon that comes up at once"
start 0
check "exit status" 0 "$RC"
check "starts of the daemon" 1 "$STARTS"
check "nothing said of a restart" "" "$(grep -F 'started once more' <<<"$OUT")"
assert_finish
