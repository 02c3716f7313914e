#!/usr/bin/env bash
# The password-store vault when the store or GnuPG fails: no store, a store without .gpg-id, keys
# that cannot encrypt, a store this user cannot write, gpg-agent stopped or killed mid-run, a
# secret key that needs a passphrase nobody can type. Each operation then ends within the bound
# of one vault operation with its message (1464 set, 1465 clear) and the reason, and the store
# holds what it held before; a later run on a sound store works.
#
#   ORVLOGON=build/orvlogon LOGONREAD=build/tests/logonread password_store_faults.sh BOUND_MS
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/gnupg.sh"
: "${LOGONREAD:?LOGONREAD must name the test tool logonread}"

bound_ms=${1:?usage: password_store_faults.sh BOUND_MS}
slack_ms=5000

# expect_failure NUMBER REASON START_MS: the last run failed with message NUMBER and a reason
# that starts with REASON, within the bound.
expect_failure() {
    local prefix=$MSG_1465 elapsed=$(($(now_ms) - $3))
    [[ $1 == 1464 ]] && prefix=$MSG_1464
    check "exit code" 20 "$RUN_RC"
    check "standard output" "" "$RUN_OUT"
    check_contains "message $1" "$prefix$2" "$RUN_ERR"
    local text=${RUN_ERR%$'\n'}
    check "the reason ends with a full stop: <$text>" . "${text: -1}"
    check "ended within ${bound_ms} ms and ${slack_ms} ms for the start" 1 \
        "$((elapsed <= bound_ms + slack_ms))"
}

# timed_orv ARG...: orv, with START set to when it began.
timed_orv() {
    START=$(now_ms)
    orv "$@"
}

gpg_sandbox_start
orv kept /u keeper /p Pw-Hyg-Kept-1
check "a logon stored before the faults" "orvane/KEPT/KEEPER" "$(store_entries)"

case_name "no password store at all"
export PASSWORD_STORE_DIR=$GPG_SANDBOX/no-store
for op in "1464|sys1 /u user1 /p Pw-Hyg-Fault-1" "1465|sys1 /c" "1465|/c"; do
    read -r -a args <<<"${op#*|}"
    timed_orv "${args[@]}"
    expect_failure "${op%%|*}" "there is no password store at $PASSWORD_STORE_DIR; run pass init KEYID" "$START"
done
check "the read" "failure: there is no password store at $PASSWORD_STORE_DIR; run pass init KEYID with the ID of your GnuPG key." \
    "$(logon_read sys1 -)"
unset PASSWORD_STORE_DIR

case_name "a store without .gpg-id"
mv "$STORE/.gpg-id" "$GPG_SANDBOX/gpg-id"
timed_orv sys1 /u user1 /p Pw-Hyg-Fault-2
expect_failure 1464 "the password store $STORE is not initialised (it has no .gpg-id naming the keys to encrypt to); run pass init KEYID" "$START"
check "entries" "orvane/KEPT/KEEPER" "$(store_entries)"
mv "$GPG_SANDBOX/gpg-id" "$STORE/.gpg-id"

case_name "keys that cannot encrypt"
sign_only=$(gpg_new_key "Sign Only" ed25519 sign)
expired=$(gpg_new_key "Expired Key" rsa2048 default)
gpg --batch --quick-set-expire "$expired" 20200101T000000 '*' >/dev/null 2>&1
gpg --batch --quick-set-expire "$expired" 20200101T000000 >/dev/null 2>&1
# .gpg-id content | the start of the reason
keyfaults=(
    "$sign_only|the key"
    "$expired|the key"
    "0123456789ABCDEF0123456789ABCDEF01234567|the key"
    "# only a comment|$STORE/.gpg-id names no key, so nothing can be encrypted; run pass init KEYID"
    "--hidden|$STORE/.gpg-id names a key that starts with \"-\""
)
cp "$STORE/.gpg-id" "$GPG_SANDBOX/gpg-id"
for row in "${keyfaults[@]}"; do
    printf '%s\n' "${row%%|*}" >"$STORE/.gpg-id"
    case_name "keys that cannot encrypt: $(cut -c1-20 <<<"${row%%|*}")"
    timed_orv kept /u other /p Pw-Hyg-Fault-3
    expect_failure 1464 "${row#*|}" "$START"
    [[ "${row#*|}" == "the key" ]] && check_contains "hint" "cannot be used to encrypt" "$RUN_ERR"
    check_contains "hint" "pass init KEYID" "$RUN_ERR"
    check "entries" "orvane/KEPT/KEEPER" "$(store_entries)"
    check "the kept logon" "KEEPER same" "$(logon_read kept Pw-Hyg-Kept-1)"
done
cp "$GPG_SANDBOX/gpg-id" "$STORE/.gpg-id"
case_name "the nearest .gpg-id counts, as pass finds it"
printf '%s\n' "$sign_only" >"$STORE/orvane/.gpg-id"
timed_orv kept /u other /p Pw-Hyg-Fault-4
expect_failure 1464 "the key" "$START"
check_contains "the file named" "$STORE/orvane/.gpg-id" "$RUN_ERR"
rm "$STORE/orvane/.gpg-id"

# With GnuPG's gpg gone (a private mount namespace puts an empty file over it), the reason says
# that the program is missing and which package brings it, for a set and for a read.
case_name "GnuPG's gpg missing"
gpg_program=$(command -v gpg)
: >"$GPG_SANDBOX/no-gpg"
# without_gpg PROGRAM OUT: OUT runs PROGRAM with its arguments where gpg is an empty file.
without_gpg() {
    printf '#!/bin/sh\nexec unshare -m sh -c '\''mount --bind "$1" "$2" && shift 2 && exec "$@"'\'' sh "%s" "%s" "%s" "$@"\n' \
        "$GPG_SANDBOX/no-gpg" "$gpg_program" "$1" >"$2"
    chmod +x "$2"
}
without_gpg "$ORVLOGON" "$GPG_SANDBOX/orvlogon-without-gpg"
without_gpg "$LOGONREAD" "$GPG_SANDBOX/logonread-without-gpg"
without_gpg /bin/sh "$GPG_SANDBOX/sh-without-gpg"
if [[ "$("$GPG_SANDBOX/sh-without-gpg" -c 'gpg --version >/dev/null 2>&1 || echo hidden' 2>/dev/null)" == hidden ]]; then
    missing="GnuPG's program gpg is missing or cannot be run; install it (Debian package gpg)"
    ORVLOGON=$GPG_SANDBOX/orvlogon-without-gpg timed_orv kept /u other /p Pw-Hyg-Fault-4
    expect_failure 1464 "$missing" "$START"
    check "the read" "failure: $missing." \
        "$(LOGONREAD=$GPG_SANDBOX/logonread-without-gpg logon_read kept -)"
    check "entries" "orvane/KEPT/KEEPER" "$(store_entries)"
else
    echo "note: gpg cannot be hidden here (no private mount namespace, unshare -m): case passed over"
fi

# orvane/ locked by a program that is no run of the command (flock, as any program of the user
# could): a set, a clear and a read each wait out the bound, fail saying that another program
# held the folder without claiming it was a run of the command, and change nothing.
case_name "orvane/ held by another program"
(
    exec 9<"$STORE/orvane"
    flock -x 9
    echo held
    exec sleep 600
) >"$GPG_SANDBOX/flock.out" 2>&1 &
holder=$!
on_exit "kill $holder 2>/dev/null"
wait_until 60 "flock to hold orvane/" grep -qx held "$GPG_SANDBOX/flock.out" ||
    fail "flock did not lock orvane/: $(cat "$GPG_SANDBOX/flock.out")"
bound_text="$((bound_ms / 1000)) seconds"
((bound_ms % 1000 == 0)) || bound_text="$bound_ms ms"
((bound_ms == 1000)) && bound_text="1 second"
held="another program (a run of this command, or any program that locks it) held $STORE/orvane for longer than $bound_text; nothing was changed, try again"
START=$(now_ms)
orv_bg held-set kept /u other /p Pw-Hyg-Fault-5
set_pid=$BG_PID
orv_bg held-clear kept /c
clear_pid=$BG_PID
check "the read" "failure: $held." "$(logon_read kept -)"
for run in "held-set $set_pid 1464" "held-clear $clear_pid 1465"; do
    read -r name pid number <<<"$run"
    wait_pid $((bound_ms / 1000 + 60)) "the $name run" "$pid"
    RUN_RC=$?
    read_exact RUN_OUT "$E2E_RUNS/$name.out"
    read_exact RUN_ERR "$E2E_RUNS/$name.err"
    expect_failure "$number" "$held." "$START"
done
check "entries" "orvane/KEPT/KEEPER" "$(store_entries)"
kill "$holder"
wait "$holder" 2>/dev/null
check "the read once the holder is gone" "KEEPER same" "$(logon_read kept Pw-Hyg-Kept-1)"

case_name "gpg-agent stopped: setting needs no agent, reading fails within the bound"
agent=$(pgrep -u "$(id -u)" -f "gpg-agent --homedir $GNUPGHOME" | head -1)
[[ -z "$agent" ]] && gpgconf --launch gpg-agent && agent=$(pgrep -u "$(id -u)" -f "gpg-agent --homedir $GNUPGHOME" | head -1)
check "the agent runs" 1 "$([[ -n "$agent" ]] && echo 1)"
kill -STOP "$agent"
timed_orv stopped /u user5 /p Pw-Hyg-Fault-5
expect_run 0 "$MSG_1441" ""
START=$(now_ms)
read_out=$(logon_read stopped Pw-Hyg-Fault-5)
check "the read fails or answers" 1 "$([[ "$read_out" == "USER5 same" || "$read_out" == failure:* ]] && echo 1)"
check "the read ended within the bound" 1 "$(($(now_ms) - START <= bound_ms + slack_ms))"
kill -CONT "$agent"
check "the read once the agent answers" "USER5 same" "$(logon_read stopped Pw-Hyg-Fault-5)"

# gpg_decrypting: a gpg of this sandbox decrypts. The library starts gpg detached, so it is no
# child of the run; it is known by its GNUPGHOME.
gpg_decrypting() {
    local pid
    for pid in $(pgrep -u "$(id -u)" -x gpg); do
        grep -qa -e --decrypt "/proc/$pid/cmdline" 2>/dev/null &&
            tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "GNUPGHOME=$GNUPGHOME" &&
            return 0
    done
    return 1
}

case_name "gpg-agent killed mid-run"
agent=$(pgrep -u "$(id -u)" -f "gpg-agent --homedir $GNUPGHOME" | head -1)
kill -STOP "$agent"
START=$(now_ms)
printf '%s' Pw-Hyg-Fault-5 | "$LOGONREAD" stopped >"$E2E_RUNS/killed.out" &
reader=$!
orv_bg killed-set stopped /u user6 /p Pw-Hyg-Fault-6
setter=$BG_PID
# The agent goes once the read has started its gpg, which asks the agent for the key.
wait_until 60 "the read to start gpg --decrypt" gpg_decrypting ||
    fail "the read started no gpg --decrypt within 60 s"
kill -KILL "$agent"
wait_pid $((bound_ms / 1000 + 60)) "the read while gpg-agent is killed" "$reader"
read_exact read_out "$E2E_RUNS/killed.out"
check "the read fails or answers" 1 "$([[ "$read_out" == "USER5 same"$'\n' || "$read_out" == "USER6 "* || "$read_out" == failure:* ]] && echo 1)"
wait_pid $((bound_ms / 1000 + 60)) "the set while gpg-agent is killed" "$setter"
check "the set" 0 "$?"
check "both ended within the bound" 1 "$(($(now_ms) - START <= bound_ms + slack_ms))"
check "entries" "$(printf 'orvane/KEPT/KEEPER\norvane/STOPPED/USER6')" "$(store_entries)"
check "the read with a new agent" "USER6 same" "$(logon_read stopped Pw-Hyg-Fault-6)"

case_name "a secret key with a passphrase, and nobody to type it"
guarded=$(gpg_new_key "Guarded Key" default default "pp-$$-guarded")
gpgconf --kill gpg-agent   # forgets the passphrase it was given
# A pinentry that would hang: the read must not ask it anything.
printf '#!/bin/sh\nsleep 600\n' >"$GPG_SANDBOX/pinentry-hangs"
chmod +x "$GPG_SANDBOX/pinentry-hangs"
printf 'pinentry-program %s\n' "$GPG_SANDBOX/pinentry-hangs" >"$GNUPGHOME/gpg-agent.conf"
command pass init -p orvane/GUARDED "$guarded" >/dev/null
timed_orv guarded /u user7 /p Pw-Hyg-Fault-7
expect_run 0 "$MSG_1441" ""
START=$(now_ms)
check "the read" "failure: the secret key needs its passphrase, and this command cannot answer the prompt for it; unlock the key in gpg-agent first (for example with pass show), or use a key without a passphrase." \
    "$(logon_read guarded Pw-Hyg-Fault-7)"
check "the read ended within the bound" 1 "$(($(now_ms) - START <= bound_ms + slack_ms))"
check "no pinentry was started" "" "$(pgrep -f "$GPG_SANDBOX/pinentry-hangs")"
check "the entry is there for pass" "orvane/GUARDED/USER7" "$(store_entries | grep GUARDED)"

case_name "a store this user cannot write"
# As root every folder is writable: the command runs as nobody, in a sandbox of nobody's own
# whose store belongs to root.
if (($(id -u) == 0)); then
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    other_home=$GPG_SANDBOX/nobody
    mkdir -p "$other_home/.gnupg" "$other_home/config/orvane" "$other_home/run"
    chmod 755 "$GPG_SANDBOX"
    chmod 700 "$other_home/.gnupg" "$other_home/run"
    cp "$XDG_CONFIG_HOME/orvane/vault.conf" "$other_home/config/orvane/"
    chown -R 65534:65534 "$other_home"
    other_env=(env HOME="$other_home" GNUPGHOME="$other_home/.gnupg" XDG_CONFIG_HOME="$other_home/config"
               XDG_RUNTIME_DIR="$other_home/run")
    other_key=$("${as_other[@]}" "${other_env[@]}" bash -c ". '$here/../sandbox/gnupg.sh'; gpg_new_key 'Other User'")
    mkdir -m 755 "$other_home/.password-store"
    printf '%s\n' "$other_key" >"$other_home/.password-store/.gpg-id"
    on_exit "${as_other[*]} ${other_env[*]} timeout -k 5 30 gpgconf --kill all >/dev/null 2>&1 || true"
    for op in "1464|sys1 /u user1 /p Pw-Hyg-Fault-8" "1465|kept /c"; do
        read -r -a args <<<"${op#*|}"
        E2E_SECRETS+=(Pw-Hyg-Fault-8)
        START=$(now_ms)
        RUN_ERR=$("${as_other[@]}" "${other_env[@]}" timeout -k 10 "${ORV_E2E_RUN_S:-300}" \
            "$ORVLOGON" "${args[@]}" 2>&1 >/dev/null </dev/null)
        RUN_RC=$?
        RUN_OUT=""
        if [[ ${op%%|*} == 1464 ]]; then
            expect_failure 1464 "could not make the folder $other_home/.password-store/orvane (Permission denied); check that the password store belongs to this user and can be written" "$START"
        else
            # Nothing of this command's is in that store, so there is nothing to clear.
            check "clearing a store with nothing of ours" 0 "$RUN_RC"
        fi
    done
    check "the unwritable store" ".gpg-id" "$(ls -A "$other_home/.password-store")"
    "${as_other[@]}" "${other_env[@]}" timeout -k 5 30 gpgconf --kill all >/dev/null 2>&1
else
    chmod 555 "$STORE/orvane/KEPT"
    timed_orv kept /u other /p Pw-Hyg-Fault-8
    expect_failure 1464 "could not write in the folder $STORE/orvane/KEPT (Permission denied)" "$START"
    timed_orv kept /c
    expect_failure 1465 "could not remove an entry from $STORE/orvane/KEPT (Permission denied)" "$START"
    chmod 755 "$STORE/orvane/KEPT"
fi

# links_case: a system's folder in orvane/ that is a link to another folder of the store, and an
# entry that is a link to a file of it: the command follows neither. A set, a clear and a
# clear all fail with the reason, and the folder linked to keeps every file it held.
links_case() {
    mkdir -p "$STORE/work"
    local f
    for f in alpha beta gamma; do printf 'not-an-entry-%s\n' "$f" >"$STORE/work/$f.gpg"; done
    ln -s "$STORE/work" "$STORE/orvane/SYS9"
    timed_orv sys9 /u u /p Pw-Hyg-Link-9
    expect_failure 1464 "$STORE/orvane/SYS9 is a symbolic link" "$START"
    check_contains "hint" "does not follow links in the password store" "$RUN_ERR"
    for op in "sys9 /c" "/c"; do
        read -r -a args <<<"$op"
        timed_orv "${args[@]}"
        expect_failure 1465 "$STORE/orvane/SYS9 is a symbolic link" "$START"
    done
    check "the read" "failure: $STORE/orvane/SYS9 is a symbolic link" "$(logon_read sys9 - | cut -d';' -f1)"
    check "the folder linked to" "alpha.gpg beta.gpg gamma.gpg" "$(cd "$STORE/work" && echo *)"
    rm "$STORE/orvane/SYS9"
    mkdir "$STORE/orvane/SYS9"
    ln -s "$STORE/work/alpha.gpg" "$STORE/orvane/SYS9/OTHER.gpg"
    for op in "1464|sys9 /u u /p Pw-Hyg-Link-9" "1465|sys9 /c" "1465|/c"; do
        read -r -a args <<<"${op#*|}"
        timed_orv "${args[@]}"
        expect_failure "${op%%|*}" "$STORE/orvane/SYS9/OTHER.gpg is a symbolic link" "$START"
    done
    check "the entry linked to" "alpha.gpg beta.gpg gamma.gpg" "$(cd "$STORE/work" && echo *)"
    check "the link" "$STORE/work/alpha.gpg" "$(readlink "$STORE/orvane/SYS9/OTHER.gpg")"
    check "the kept logon" "KEEPER same" "$(logon_read kept Pw-Hyg-Kept-1)"
    rm -r "$STORE/orvane/SYS9" "$STORE/work"
}
# Small files the command reads before it changes anything: what is there but is no regular
# file, or cannot be opened, is a failure with the reason, never a wait nor "no file".
conf=$XDG_CONFIG_HOME/orvane/vault.conf
cp "$conf" "$GPG_SANDBOX/vault.conf"
# what is at the path | the start of the reason | its hint
conffaults=(
    "fifo|the vault configuration $conf is not a regular file|remove it"
    "folder|the vault configuration $conf is not a regular file|remove it"
    "dangling|the vault configuration $conf cannot be opened (No such file or directory)|make it readable or remove it"
    "large|the vault configuration $conf is larger than 65536 bytes|write vault = password-store or vault = secret-service in it"
)
make_odd() {  # make_odd KIND PATH
    rm -rf "$2"
    case $1 in
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    dangling) ln -s "$GPG_SANDBOX/nothing-here" "$2" ;;
    large) head -c 70000 /dev/zero | tr '\0' '#' >"$2" ;;
    esac
}
for row in "${conffaults[@]}"; do
    IFS='|' read -r kind cause hint <<<"$row"
    case_name "vault.conf: $kind"
    make_odd "$kind" "$conf"
    ORV_E2E_RUN_S=20 timed_orv sys1 /u user1 /p Pw-Hyg-Conf-1
    expect_failure 1464 "$cause" "$START"
    check_contains "hint" "$hint" "$RUN_ERR"
done
rm -rf "$conf"
case_name "vault.conf with a byte-order mark"
printf '\xEF\xBB\xBFvault = password-store\r\n' >"$conf"
orv kept /u keeper /p Pw-Hyg-Kept-1
expect_run 0 "$MSG_1441" ""
cp "$GPG_SANDBOX/vault.conf" "$conf"

cp "$STORE/.gpg-id" "$GPG_SANDBOX/gpg-id"
for row in "fifo|$STORE/.gpg-id is not a regular file" "folder|$STORE/.gpg-id is not a regular file" \
           "dangling|could not read $STORE/.gpg-id (No such file or directory)"; do
    case_name ".gpg-id: ${row%%|*}"
    make_odd "${row%%|*}" "$STORE/.gpg-id"
    ORV_E2E_RUN_S=20 timed_orv sys1 /u user1 /p Pw-Hyg-Conf-2
    expect_failure 1464 "${row#*|}" "$START"
    check "no entry of the system" "" "$(store_entries | grep SYS1)"
done
rm -rf "$STORE/.gpg-id"
cp "$GPG_SANDBOX/gpg-id" "$STORE/.gpg-id"

case_name "links in the store"
links_case

case_name "a store kept in git that refuses the commit"
command pass git init >/dev/null 2>&1
orv refused /u user0 /p Pw-Hyg-Fault-0
expect_run 0 "$MSG_1441" ""
printf '#!/bin/sh\nexit 1\n' >"$STORE/.git/hooks/pre-commit"
chmod +x "$STORE/.git/hooks/pre-commit"
# The logon is stored, so the run says so and ends with 0; the next line says that git has not
# recorded it, and with what command it is recorded.
record="git -C '$STORE' add --all -- 'orvane' && git -C '$STORE' commit -m"
timed_orv refused /u user10 /p Pw-Hyg-Fault-10
expect_run 0 "$MSG_1441" \
    "${MSG_1468}git did not record it in the password store's history (git commit failed (exit code 1)); run $record 'Add given password for orvane/REFUSED/USER10 to store.' -- 'orvane' to record it."
check "what the run says the store holds" "orvane/REFUSED/USER10 same" \
    "$(store_entries | grep REFUSED) $(store_secret orvane/REFUSED/USER10 Pw-Hyg-Fault-10)"
timed_orv refused /c
expect_run 0 "$MSG_1463" \
    "${MSG_1468}git did not record it in the password store's history (git commit failed (exit code 1)); run $record 'Remove orvane/REFUSED/USER10 from store.' -- 'orvane' to record it."
check "entries of the system" "" "$(store_entries | grep REFUSED)"
rm "$STORE/.git/hooks/pre-commit"
# The command it names records the change.
(cd / && eval "$record 'Remove orvane/REFUSED/USER10 from store.' -- 'orvane'" >/dev/null)
check "the named command recorded the removal" "" "$(git -C "$STORE" status --porcelain -- orvane)"
check "the removal of the committed entry is the last commit" "orvane/REFUSED/USER0.gpg" \
    "$(git -C "$STORE" log -1 --diff-filter=D --name-only --format=)"

# The command that 1468 offers, pasted once the hook is mended, records the change: with the
# user's identity, and where git knows none, under the same fallback identity as the run's own
# commits. Until then the change stays staged, as the README says.
for identity in own none; do
    case_name "the command that 1468 offers records the set, with identity: $identity"
    if [[ $identity == none ]]; then
        git config --global --unset user.name
        git config --global --unset user.email
        git config --global user.useConfigOnly true
        author="orvlogon <orvlogon@localhost>"
    else
        author="Orvane Test <test@orvane.invalid>"
    fi
    printf '#!/bin/sh\nexit 1\n' >"$STORE/.git/hooks/pre-commit"
    chmod +x "$STORE/.git/hooks/pre-commit"
    head=$(git -C "$STORE" rev-parse HEAD)
    timed_orv "pasted $identity" /u user11 /p Pw-Hyg-Fault-11
    expect_run 0 "$MSG_1441" "$(grep -F "$MSG_1468" <<<"$RUN_ERR")"
    offered=$(sed -n 's/.*; run \(.*\) to record it\.$/\1/p' <<<"$RUN_ERR")
    check "no commit was made" "$head" "$(git -C "$STORE" rev-parse HEAD)"
    check "what stays staged" "orvane/PASTED ${identity^^}/USER11.gpg" \
        "$(git -C "$STORE" diff --cached --name-only -- orvane)"
    rm "$STORE/.git/hooks/pre-commit"
    (cd / && eval "$offered") >"$GPG_SANDBOX/pasted.out" 2>&1
    rc=$?
    ((rc == 0)) || rc="$rc $(head -c 300 "$GPG_SANDBOX/pasted.out")"
    check "the pasted command's exit status" 0 "$rc"
    check "nothing of ours uncommitted" "" "$(git -C "$STORE" status --porcelain -- orvane)"
    check "the last commit" "$author: Add given password for orvane/PASTED ${identity^^}/USER11 to store." \
        "$(git -C "$STORE" log -1 --format='%an <%ae>: %s')"
    if [[ $identity == none ]]; then
        git config --global --unset user.useConfigOnly
        git config --global user.name "Orvane Test"
        git config --global user.email "test@orvane.invalid"
    fi
    orv "pasted $identity" /c
    expect_run 0 "$MSG_1463" ""
done
E2E_SECRETS+=(Pw-Hyg-Fault-11)

case_name "after a commit that failed, a clear all commits every removal"
orv a1 /u u /p Pw-Hyg-Fault-12
printf '#!/bin/sh\nexit 1\n' >"$STORE/.git/hooks/pre-commit"
chmod +x "$STORE/.git/hooks/pre-commit"
timed_orv b1 /u u /p Pw-Hyg-Fault-13
expect_run 0 "$MSG_1441" "$(grep -F "$MSG_1468" <<<"$RUN_ERR")"
check_contains "the notice" "git commit failed" "$RUN_ERR"
rm "$STORE/.git/hooks/pre-commit"
for round in first second; do
    orv /c
    expect_run 0 "$MSG_1463" ""
    check "$round clear all: nothing of ours uncommitted" "" "$(git -C "$STORE" status --porcelain -- orvane)"
done
check "entries" "" "$(store_entries)"
check "the removal of A1 is in a commit" "orvane/A1/U.gpg" \
    "$(git -C "$STORE" log --diff-filter=D --name-only --format= -- orvane/A1)"
orv kept /u keeper /p Pw-Hyg-Kept-1

case_name "a git hook that never ends"
# The hook's own child, too, must not outlive the run; git must leave no lock behind.
printf '#!/bin/sh\nsleep 600 &\necho $! >"%s"\nwait\n' "$GPG_SANDBOX/hook.pid" >"$STORE/.git/hooks/pre-commit"
chmod +x "$STORE/.git/hooks/pre-commit"
timed_orv slow /u user11 /p Pw-Hyg-Fault-11
expect_run 0 "$MSG_1441" "$(grep -F "$MSG_1468" <<<"$RUN_ERR")"
check_contains "the notice" "${MSG_1468}git did not record it in the password store's history (git did not finish within" "$RUN_ERR"
check "ended within ${bound_ms} ms and ${slack_ms} ms for the start" 1 \
    "$(($(now_ms) - START <= bound_ms + slack_ms))"
hook_child=$(cat "$GPG_SANDBOX/hook.pid" 2>/dev/null)
check "the hook ran" 1 "$([[ -n "$hook_child" ]] && echo 1)"
for _ in $(seq 50); do kill -0 "$hook_child" 2>/dev/null || break; sleep 0.1; done
check "the hook's child was stopped within 5 s" 1 "$(kill -0 "$hook_child" 2>/dev/null || echo 1)"
check "no lock left in the repository" "" "$(ls "$STORE/.git/index.lock" 2>/dev/null)"
rm "$STORE/.git/hooks/pre-commit"
orv slow /c
expect_run 0 "$MSG_1463" ""
check "nothing of the system left uncommitted" "" "$(git -C "$STORE" status --porcelain -- orvane/SLOW)"

case_name "links in a store kept in git"
head=$(git -C "$STORE" rev-parse HEAD)
links_case
check "no commit was made" "$head" "$(git -C "$STORE" rev-parse HEAD)"

case_name "after the faults, a sound store works"
orv healthy /u user9 /p Pw-Hyg-Fault-9
expect_run 0 "$MSG_1441" ""
check "the read" "USER9 same" "$(logon_read healthy Pw-Hyg-Fault-9)"
check "pass show" same "$(store_secret orvane/HEALTHY/USER9 Pw-Hyg-Fault-9)"

case_name "a store that is itself a link (to a synced folder, say) is used"
mv "$STORE" "$GPG_SANDBOX/synced-store"
ln -s "$GPG_SANDBOX/synced-store" "$STORE"
orv linked /u user14 /p Pw-Hyg-Fault-14
expect_run 0 "$MSG_1441" ""
check "the read" "USER14 same" "$(logon_read linked Pw-Hyg-Fault-14)"
orv linked /c
expect_run 0 "$MSG_1463" ""
rm "$STORE" && mv "$GPG_SANDBOX/synced-store" "$STORE"

case_name "no password in the clear in any file of the store or the GnuPG home"
check_no_secret_in "$GPG_SANDBOX" "the sandbox's files"

e2e_finish
