#!/usr/bin/env bash
# Output that cannot be written: a pipe whose reader has gone, or a full device. The command must
# neither be killed by the signal of a broken pipe nor change its exit code: what it did stands,
# only the text is lost.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-streams.XXXXXX")
on_exit 'rm -rf "$work"'
bound=10

# Opens descriptor 4 as the writing end of a pipe that nobody reads: a FIFO opened for reading
# and writing (which does not wait), then for writing, then its reading end closed.
open_broken_pipe() {
    rm -f "$work/fifo"
    mkfifo "$work/fifo"
    exec 3<>"$work/fifo" 4>"$work/fifo" 3<&-
}

# broken_run STREAM ARG...: runs the command with STREAM (out, err or both) going into a broken
# pipe and the other to a file; sets RUN_RC.
broken_run() {
    local stream=$1
    shift
    open_broken_pipe
    case $stream in
        out) timeout -k 2 "$bound" "$ORVLOGON" "$@" >&4 2>"$work/err" </dev/null ;;
        err) timeout -k 2 "$bound" "$ORVLOGON" "$@" 2>&4 >"$work/out" </dev/null ;;
        both) timeout -k 2 "$bound" "$ORVLOGON" "$@" >&4 2>&4 </dev/null ;;
        full) timeout -k 2 "$bound" "$ORVLOGON" "$@" >/dev/full 2>/dev/full </dev/null ;;
    esac
    RUN_RC=$?
    exec 4>&-
}

# The usage text and every kind of refusal, with the exit code each has when its output can be
# written, checked first below. "/d" reads the provider list of a Wine prefix that is not there.
# name | exit code | arguments
cases=(
    "usage text|0|"
    "usage text, /?|0|/?"
    "argument error 87|20|sys1 /x"
    "user ID missing 1442|20|sys1 /u"
    "password too long 1422|20|sys1 /p $(printf 'q%.0s' $(seq 300))"
    "provider listing without a prefix|20|/d"
)
export WINEPREFIX=$work/no-such-prefix
for row in "${cases[@]}"; do
    IFS='|' read -r name rc argline <<<"$row"
    read -r -a args <<<"$argline"
    case_name "$name, output written"
    orv "${args[@]}"
    check "exit code" "$rc" "$RUN_RC"
    for stream in out err both full; do
        case_name "$name, $stream into a stream that takes nothing"
        broken_run "$stream" "${args[@]}"
        check "exit code" "$rc" "$RUN_RC"
    done
done

# Text from outside reaches the terminal with every control byte written as \xNN: an argument
# can neither clear the screen or set the window title, nor forge a line of its own. Backslash,
# letters beyond ASCII and a byte that is no UTF-8 but no control either stay as they are. In a
# locale of one byte per character, C and POSIX among them, every byte 0x80 to 0x9F is a control
# (0x9B starts a control sequence there), inside a UTF-8 character too.
# name | LC_ALL | argument | as shown (both printf formats: \\ is one backslash)
shown_as=(
    'escape sequences|C|\e[2J\e]0;pwned\a/x|\\x1b[2J\\x1b]0;pwned\\x07/x'
    'a forged line|C|x\nThe default logon of the system has been set.|x\\x0aThe default logon of the system has been set.'
    'tab, carriage return, DEL|C|a\tb\rc\177d|a\\x09b\\x0dc\\x7fd'
    'C1 controls in UTF-8, and alone|C.UTF-8|a\302\233b\302\205c\233d\237|a\\xc2\\x9bb\\xc2\\x85c\\x9bd\\x9f'
    'kept as typed|C.UTF-8|C:\\x1b\\dir \303\251 \351 \302\240 ~|C:\\x1b\\dir \303\251 \351 \302\240 ~'
    'kept as typed, one byte a character|C|C:\\x1b\\dir \303\251 \351 \302\240 ~|C:\\x1b\\dir \303\251 \351 \302\240 ~'
    'a UTF-8 letter that holds 0x9B|C.UTF-8|/\303\2332J|/\303\2332J'
    'a UTF-8 letter that holds 0x9B|C|/\303\2332J|/\303\\x9b2J'
    'a UTF-8 letter that holds 0x9B|POSIX|/\303\2332J|/\303\\x9b2J'
    'C1 controls in UTF-8, and alone|POSIX|a\302\233b\302\205c\233d\237|a\302\\x9bb\302\\x85c\\x9bd\\x9f'
)
for row in "${shown_as[@]}"; do
    IFS='|' read -r name locale typed seen <<<"$row"
    case_name "message 87 shows control bytes escaped: $name, LC_ALL=$locale"
    # shellcheck disable=SC2059
    printf -v argument "$typed"
    # shellcheck disable=SC2059
    printf -v seen "$seen"
    LC_ALL=$locale orv sys1 "$argument"
    check "exit code" 20 "$RUN_RC"
    check "standard error" "$(MSG_87 "$seen")"$'\n' "$RUN_ERR"
done

# A vault's reason carries paths and names from outside as well: here the password store's path.
case_name "a reason shows control bytes escaped"
mkdir -p "$work/config/orvane"
echo 'vault = password-store' >"$work/config/orvane/vault.conf"
XDG_CONFIG_HOME=$work/config PASSWORD_STORE_DIR=$work/$'no\e[2Jstore\nforged' orv sys1 /u u /p Pw-Hyg-Streams-2718
check "exit code" 20 "$RUN_RC"
check "one line" 1 "$(printf '%s' "$RUN_ERR" | wc -l)"
check_contains "the path as shown" "$work/no\x1b[2Jstore\x0aforged" "$RUN_ERR"

# The provider listing shows registry names and data the same way; the hive writes a line end
# as \n and a control byte as \x and up to four hex digits, as Wine does.
case_name "the provider listing shows control bytes escaped"
mkdir -p "$work/prefix"
cat >"$work/prefix/system.reg" <<'EOF'
WINE REGISTRY Version 2

[System\\CurrentControlSet\\Control\\NetworkProvider\\Order] 1
"ProviderOrder"="Forged"

[System\\CurrentControlSet\\Services\\Forged\\NetworkProvider] 1
"Name"="x\n  ProviderPath: C:\\forged.dll"
"ProviderPath"="\x1b]0;pwned\x07 C:\\real.dll"
EOF
WINEPREFIX=$work/prefix orv /d
check "exit code" 0 "$RUN_RC"
check "the listing" '  Name: x\x0a  ProviderPath: C:\forged.dll
  ProviderPath: \x1b]0;pwned\x07 C:\real.dll' "$(sed -n 3,4p <<<"$RUN_OUT")"

# A store whose confirmation cannot be shown is still done and still succeeds.
sandbox_start
for stream in out both full; do
    case_name "set, then clear, with the confirmation going $stream into a stream that takes nothing"
    e2e_remember_secrets /p Pw-Hyg-Streams-3141
    broken_run "$stream" streams1 /u user1 /p Pw-Hyg-Streams-3141
    check "set: exit code" 0 "$RUN_RC"
    check "the logon is stored" "system=STREAMS1 user=USER1 label=Orvane default logon for STREAMS1" \
        "$(vault_items)"
    broken_run "$stream" streams1 /c
    check "clear: exit code" 0 "$RUN_RC"
    check "the logon is gone" "" "$(vault_items)"
done

# Closed standard streams, as cron or a daemon may leave them: the command opens each closed one
# on /dev/null before anything else, so that GnuPG's and git's pipes never take their place.
# The password store is a git repository, so that git runs as well.
sandbox_stop
source "$here/../sandbox/gnupg.sh"
gpg_sandbox_start
command pass git init >/dev/null 2>&1
# closed_run HOW ARG...: runs the command with the streams HOW names closed; the others, and
# standard error when it stays open, go to files. Sets RUN_RC.
closed_run() {
    local how=$1
    shift
    e2e_remember_secrets "$@"
    case $how in
        "in out") timeout -k 2 60 "$ORVLOGON" "$@" <&- >&- 2>"$work/err" ;;
        "in out err") timeout -k 2 60 "$ORVLOGON" "$@" <&- >&- 2>&- ;;
        "err") timeout -k 2 60 "$ORVLOGON" "$@" 2>&- >"$work/out" </dev/null ;;
    esac
    RUN_RC=$?
}
for how in "in out" "in out err" "err"; do
    case_name "set and clear with standard ${how// /, } closed"
    closed_run "$how" fdsys /u b /p Pw-Hyg-Streams-closed
    check "set: exit code" 0 "$RUN_RC"
    [[ $how == "in out" ]] && check "set: standard error" "" "$(cat "$work/err")"
    check "the entry" "orvane/FDSYS/B" "$(store_entries)"
    check "its password" same "$(store_secret orvane/FDSYS/B Pw-Hyg-Streams-closed)"
    closed_run "$how" fdsys /c
    check "clear: exit code" 0 "$RUN_RC"
    check "no entry left" "" "$(store_entries)"
done
check "every change is one commit" 6 "$(command pass git log --oneline 2>/dev/null | grep -c orvane/FDSYS)"

# Another program of the suite may call the library with standard input and error closed: the read
# starts GnuPG, whose pipes must not land on descriptors 0 and 2.
case_name "a read through the library with standard input and error closed"
orv fdsys /u b /p Pw-Hyg-Streams-closed
check "set: exit code" 0 "$RUN_RC"
check "the read" "B other" "$(timeout -k 2 60 "$LOGONREAD" fdsys <&- 2>&-)"

e2e_finish
