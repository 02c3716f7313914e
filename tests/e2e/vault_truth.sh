#!/usr/bin/env bash
# What the command reports is what the vault holds afterwards, also when one of the vault's calls
# is refused or answered late:
#   1. A private bus whose policy refuses one method of the Secret Service at a time, on set,
#      replace, set again by the same user, clear one and clear all.
#   2. (With a bound of at most 5 s.) The keyring's write of its file held up past the bound,
#      once, with strace on the daemon.
#   3. A second keyring that is locked when the daemon starts: its items are in no search, so
#      clearing must fail and name it.
#   4. A Secret Service that has no keyring at all: the reason says so, not that one is locked.
#   5. A Secret Service that answers Item.Delete with "no such method" or "no such interface"
#      (fake_secret_service.cpp, built here): it removed nothing, and clearing fails.
# The rule: 1441 only when the system's logon is exactly the new one; 1464 only when the system
# holds what it held before, or else the reason says what it holds; 1463 only when nothing of the
# system (of any system, for clear all) is left. Every reason ends with a full stop.
#
#   ORVLOGON=build/orvlogon vault_truth.sh BOUND_MS
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
. "$here/e2e_lib.sh"
# shellcheck source=/dev/null
. "$here/../sandbox/keyring.sh"

bound_ms=${1:?usage: vault_truth.sh BOUND_MS}
looked_up=$(mktemp -d "${TMPDIR:-/tmp}/orvlogon-lookups.XXXXXX")
on_exit "rm -rf '$looked_up'"

# ---- The vault as secret-tool sees it ------------------------------------------------------------

# state SYSTEM: "none", or one "USER=PASSWORD-TAG" per item, sorted and joined by spaces; the tag
# is the last part of the password (the scripts' passwords end in a tag of their own), so that no
# password shows in a failure.
state() {
    local users user tags=()
    users=$(vault_items system "$1" | sed 's/.* user=\([^ ]*\) .*/\1/')
    if [[ -z "$users" ]]; then echo none; return; fi
    for user in $users; do
        vault_secret "$looked_up/secret" xdg:schema "$ORV_SCHEMA" system "$1" user "$user"
        tags+=("$user=$(sed 's/.*-//' "$looked_up/secret")")
    done
    printf '%s\n' "${tags[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# reason_ends_sentence: the last run's message ends with a full stop.
reason_ends_sentence() {
    local text=${RUN_ERR%$'\n'}
    check "the reason ends with a full stop: <$text>" . "${text: -1}"
}

# expect_set SYSTEM BEFORE USER TAG: the last run set SYSTEM to USER with a password ending in TAG,
# or failed and left BEFORE, or failed and its reason names every user ID the system now holds.
expect_set() {
    local system=$1 before=$2 user=$3 tag=$4 now word
    now=$(state "$system")
    case $RUN_RC in
        0) check "after 1441, $system holds exactly the new logon" "$user=$tag" "$now" ;;
        20) check_contains "message 1464" "$MSG_1464" "$RUN_ERR"
            reason_ends_sentence
            if [[ "$now" != "$before" ]]; then
                check_contains "the reason says what the keyring now holds ($now)" "now holds" "$RUN_ERR"
                for word in $now; do
                    check_contains "the reason names ${word%%=*}" "user ${word%%=*}" "$RUN_ERR"
                done
            else
                pass
            fi ;;
        *) fail "set ended with $RUN_RC: $RUN_ERR" ;;
    esac
}

# expect_clear SYSTEM...: after 1463 none of the systems holds anything.
expect_clear() {
    local system
    case $RUN_RC in
        0) for system in "$@"; do check "after 1463, $system" none "$(state "$system")"; done ;;
        20) check_contains "message 1465" "$MSG_1465" "$RUN_ERR"
            reason_ends_sentence ;;
        *) fail "clear ended with $RUN_RC: $RUN_ERR" ;;
    esac
}

# clearing_fails SYSTEM REASON: clearing SYSTEM, and clearing all, fail with REASON in message 1465.
clearing_fails() {
    local op
    for op in "$1 /c" "/c"; do
        read -r -a words <<<"$op"
        orv "${words[@]}"
        check "$op: exit code" 20 "$RUN_RC"
        check_contains "$op: message 1465" "$MSG_1465" "$RUN_ERR"
        check_contains "$op: the reason" "$2" "$RUN_ERR"
        reason_ends_sentence
    done
}

# Before every case: the systems OLDSYS (user OLD) and CLRSYS (user KEEP) hold a logon, NEWSYS none.
prepare() {
    secret-tool clear xdg:schema "$ORV_SCHEMA" >/dev/null 2>&1
    orv OLDSYS /u old /p Pw-Hyg-Truth-old
    orv CLRSYS /u keep /p Pw-Hyg-Truth-keep
    check "the case is prepared" "OLD=old|KEEP=keep|none" \
        "$(state OLDSYS)|$(state CLRSYS)|$(state NEWSYS)"
}

# Runs the five operations, each after prepare, with `$1 on` before and `$1 off` after it.
every_operation() {
    local fault=$1
    prepare; $fault on; orv NEWSYS /u new /p Pw-Hyg-Truth-new1; $fault off
    expect_set NEWSYS none NEW new1
    prepare; $fault on; orv OLDSYS /u new /p Pw-Hyg-Truth-new2; $fault off
    expect_set OLDSYS OLD=old NEW new2
    # The same user again: the item is rewritten in place, and a fault takes nothing back.
    prepare; $fault on; orv OLDSYS /u old /p Pw-Hyg-Truth-same2; $fault off
    expect_set OLDSYS OLD=old OLD same2
    prepare; $fault on; orv CLRSYS /c; $fault off
    expect_clear CLRSYS
    prepare; $fault on; orv /c; $fault off
    expect_clear OLDSYS CLRSYS
}

# ---- 1. One method refused by the bus's policy ---------------------------------------------------

reload_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.ReloadConfig >/dev/null ||
        fail "the private bus did not reload its policy"
}
cp_conf() { cp "$SANDBOX_ROOT/bus.conf" "$SANDBOX_ROOT/bus.conf.open"; }

DENIED=""
deny() {
    case $1 in
        on) local interface=${DENIED%.*} member=${DENIED##*.}
            sed "s|</policy>|<deny send_destination=\"org.freedesktop.secrets\" send_interface=\"$interface\" send_member=\"$member\"/></policy>|" \
                "$SANDBOX_ROOT/bus.conf.open" >"$SANDBOX_ROOT/bus.conf"
            reload_bus ;;
        off) cp "$SANDBOX_ROOT/bus.conf.open" "$SANDBOX_ROOT/bus.conf"
             reload_bus ;;
    esac
}

sandbox_start
cp_conf
for DENIED in org.freedesktop.Secret.Item.Delete org.freedesktop.Secret.Collection.CreateItem \
        org.freedesktop.Secret.Service.SearchItems org.freedesktop.Secret.Service.OpenSession \
        org.freedesktop.DBus.Properties.GetAll; do
    case_name "the bus refuses $DENIED"
    every_operation deny
done

case_name "replacing while the bus refuses Item.Delete: the reason names both logons"
prepare; DENIED=org.freedesktop.Secret.Item.Delete; deny on
orv OLDSYS /u new /p Pw-Hyg-Truth-new3
deny off
check "exit code" 20 "$RUN_RC"
check "the vault" "NEW=new3 OLD=old" "$(state OLDSYS)"
check_contains "the reason" "For this system the keyring now holds 2 default logons: " "$RUN_ERR"

# ---- 2. The keyring's write held up past the bound -----------------------------------------------

# strace holds up the daemon's first rename (the write of its keyring file) for one and a half
# bounds, or every rename with SLOW_WHEN empty; the daemon answers nothing meanwhile. Half a bound
# each way: the store is surely late, and what follows surely fits in the one more bound.
STRACE_PID=""
SLOW_WHEN=:when=1
slow_write() {
    case $1 in
        on) strace -qq -o /dev/null -p "$SANDBOX_KEYRING_PID" -e trace=rename \
                -e inject=rename:delay_enter=$((bound_ms * 3 / 2 * 1000))$SLOW_WHEN &
            STRACE_PID=$!
            wait_until 10 "strace to attach to the keyring daemon" \
                grep -q '^TracerPid:[[:space:]]*[1-9]' "/proc/$SANDBOX_KEYRING_PID/status" ||
                fail "strace did not attach to the keyring daemon within 10 s" ;;
        off) stop_pid 10 "strace" "$STRACE_PID"
             STRACE_PID=""
             # The daemon answers again once the held-up write is done.
             wait_until 10 "the keyring daemon to answer again" sandbox_default_unlocked ||
                 fail "the keyring daemon did not answer again within 10 s" ;;
    esac
}
stop_strace() { [[ -z "$STRACE_PID" ]] || stop_pid 10 "strace" "$STRACE_PID"; }
on_exit stop_strace

# Whether strace may attach to a running process of ours here, as it must to the daemon (a
# container or the kernel's ptrace policy may forbid it): still attached when `timeout` ends it.
strace_works() {
    command -v strace >/dev/null || return 1
    sleep 30 &
    local sleeper=$! rc
    timeout 1 strace -qq -o /dev/null -e trace=none -p "$sleeper" 2>/dev/null
    rc=$?
    stop_pid 10 "the traced sleep" "$sleeper"
    ((rc == 124))
}

if ((bound_ms <= 5000)) && strace_works; then
    case_name "the keyring's write held up past the bound"
    every_operation slow_write
    # Taking the new logon back writes the file too, and is held up as long: the run cannot
    # know what the keyring ends up with, and says so.
    case_name "every write of the keyring held up past the bound, on replace"
    SLOW_WHEN=""
    prepare; slow_write on; orv OLDSYS /u new /p Pw-Hyg-Truth-new4; slow_write off
    expect_set OLDSYS OLD=old NEW new4
    check_contains "the reason says what may be held" "may be stored" "$RUN_ERR"
else
    echo "note: the cases of a write held up past the bound need a build with a bound of at most" \
         "5 s (ORV_VAULT_TIMEOUT_MS, as scripts/test-sanitizers builds) and strace that may trace: skipped"
fi
sandbox_stop

# ---- 3. A second keyring, locked since the daemon started ----------------------------------------

case_name "a second keyring, locked"
sandbox_start
orv OTHERSYS /u other /p Pw-Hyg-Truth-other
check "setting before the second keyring" 0 "$RUN_RC"
sandbox_second_keyring || fail "the keyring daemon did not come back unlocked"
other_locked() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets/collection/other org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q 'boolean true'
}
check "the second keyring is there and locked" 0 "$(other_locked; echo $?)"
clearing_fails OTHERSYS 'the keyring "Other" is locked'
sandbox_stop

# ---- 4. A Secret Service without any keyring -----------------------------------------------------

case_name "a Secret Service without any keyring"
sandbox_start --bus-only
sandbox_start_daemon "the keyring daemon without a keyring" "$SANDBOX_ROOT/keyring.log" \
    sandbox_service_answers "" gnome-keyring-daemon --foreground --components=secrets
SANDBOX_KEYRING_PID=$SANDBOX_DAEMON_PID
orv NOKEYRING /u user /p Pw-Hyg-Truth-nokeyring
check "exit code" 20 "$RUN_RC"
check_contains "message 1464" "$MSG_1464" "$RUN_ERR"
check_contains "the reason names the cause" "has no default keyring" "$RUN_ERR"
check "the reason does not speak of a lock" "" "$(grep -o locked <<<"$RUN_ERR")"
reason_ends_sentence
sandbox_stop

# ---- 5. A Secret Service that does not know Item.Delete ------------------------------------------

fake=$looked_up/fake_secret_service
# shellcheck disable=SC2046
if ! g++ -std=c++17 -O1 -o "$fake" "$here/fake_secret_service.cpp" \
        $(pkg-config --cflags --libs gio-2.0); then
    fail "fake_secret_service.cpp does not build (needs g++ and libglib2.0-dev)"
fi
for error in org.freedesktop.DBus.Error.UnknownMethod org.freedesktop.DBus.Error.UnknownInterface; do
    case_name "a Secret Service that answers Item.Delete with $error"
    sandbox_start --bus-only
    "$fake" "$error" KEPTSYS >"$SANDBOX_ROOT/fake.out" 2>&1 </dev/null &
    SANDBOX_KEYRING_PID=$!
    wait_until 60 "the fake Secret Service to come up" grep -q ready "$SANDBOX_ROOT/fake.out" ||
        fail "the fake Secret Service did not come up"
    clearing_fails KEPTSYS "did not remove a default logon"
    sandbox_stop
done

e2e_finish
