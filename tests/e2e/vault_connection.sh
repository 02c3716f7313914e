#!/usr/bin/env bash
# What stands between a set and the Secret Service, going wrong: the encrypted session refused
# or lost (as kwalletd now and then does), the service ending while its prompt is shown, and a
# session bus that takes the connection and never answers. Each is named as what it is, and a
# session the service refused once is opened once more. Against the tests' own service
# (fake_secret_service) on a private bus, and a socket of the test's own that says nothing.
#
#   ORVLOGON=build/orvlogon FAKE_SECRET_SERVICE=build/tests/fake_secret_service \
#       vault_connection.sh BOUND_MS
#
# BOUND_MS is the bound of one vault operation that the binary was built with.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
bound_ms=${1:?usage: vault_connection.sh BOUND_MS}
need_tools "python3" python3 || fail "python3 is needed for a bus that says nothing"
sandbox_start --bus-only
source "$here/fake_service_lib.sh"
log=$fake_log
now_ms() { date +%s%3N; }

# answer | exit code | reason (after message 1464), or what the keyring holds | the service's log
rows=(
    "refuse-session|0||OpenSession refused|Prompt "
    "refuse-sessions|20|the Secret Service refused to open an encrypted session for the password (Client public key size is invalid); try again|OpenSession refused|OpenSession refused"
    "lose-session|0||CreateItem refused|Delete|Prompt "
)
for row in "${rows[@]}"; do
    IFS='|' read -r answer rc reason _ <<<"$row"
    expected_calls=${row#*|*|*|}
    case_name "the encrypted session: $answer"
    fake_start 0 "$answer"
    orv sessions /u alice /p Pw-Hyg-Session-1
    check "exit code" "$rc" "$RUN_RC"
    if ((rc == 0)); then
        expect_run 0 "$MSG_1441" ""
    else
        check_contains "reason" "$MSG_1464$reason" "$RUN_ERR"
        check "no Secret Service blamed as absent" "" "$(grep -o 'no Secret Service answers' <<<"$RUN_ERR")"
    fi
    check "the service's log" "$expected_calls" "$(calls)"
    fake_stop
done

# At a display a prompt that gets no answer waits for the vault's bound; the service killed
# while it is shown ends the run at once, and the reason says so.
case_name "the service killed while its prompt is shown"
fake_start 0 silent
DISPLAY=:99 orv_bg vanished vanished /u alice /p Pw-Hyg-Session-2
pid=$BG_PID
wait_until 60 "the prompt to be shown" grep -q '^Prompt' "$log" || fail "no prompt was shown"
start=$(now_ms)
kill -KILL "$FAKE_PID"
wait "$FAKE_PID" 2>/dev/null
FAKE_PID=""
wait_pid 60 "the run whose service was killed" "$pid"
RUN_RC=$?
read_exact RUN_ERR "$E2E_RUNS/vanished.err"
elapsed=$(($(now_ms) - start))
check "exit code" 20 "$RUN_RC"
check_contains "reason" "${MSG_1464}the Secret Service (:1." "$RUN_ERR"
check_contains "reason" "on the session bus) ended during the run;" "$RUN_ERR"
check_contains "what the keyring holds" "What the keyring now holds for this system could not be found out" "$RUN_ERR"
check "no confirmation blamed" "" "$(grep -o 'wants a confirmation' <<<"$RUN_ERR")"
check "ended within 5 s of the service ($elapsed ms), not the bound" 1 "$((elapsed < 5000))"
sandbox_stop

# A socket that takes every connection and never says a word: a session bus that hangs.
silent=$E2E_RUNS/silent
mkdir -p "$silent/runtime"
chmod 700 "$silent/runtime"
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])
' "$silent/runtime/bus" >"$silent/out" 2>&1 </dev/null &
SILENT_PID=$!
on_exit 'stop_pid 10 "the silent bus" "$SILENT_PID"'
wait_until 60 "the silent bus to listen" grep -q ready "$silent/out" || fail "the silent bus did not listen"
unset DISPLAY WAYLAND_DISPLAY
# Both ways the bus is found, at once: each waits out the bound.
start=$(now_ms)
DBUS_SESSION_BUS_ADDRESS=unix:path=$silent/runtime/bus orv_bg silent-address silent /u alice /p Pw-Hyg-Session-3
address_pid=$BG_PID
env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$silent/runtime" \
    "$ORVLOGON" silent /c >"$E2E_RUNS/silent-runtime.out" 2>"$E2E_RUNS/silent-runtime.err" </dev/null &
runtime_pid=$!
for row in "silent-address|$address_pid|$MSG_1464|unix:path=$silent/runtime/bus, which DBUS_SESSION_BUS_ADDRESS names," \
    "silent-runtime|$runtime_pid|$MSG_1465|$silent/runtime/bus, which is \$XDG_RUNTIME_DIR/bus,"; do
    IFS='|' read -r name run_pid message where <<<"$row"
    case_name "a session bus that never answers: $name"
    wait_pid $((bound_ms * 3 / 1000 + 60)) "the run $name" "$run_pid"
    RUN_RC=$?
    elapsed=$(($(now_ms) - start))
    read_exact RUN_ERR "$E2E_RUNS/$name.err"
    check "exit code" 20 "$RUN_RC"
    check_contains "reason" "${message}the D-Bus session bus at $where took the connection and did not answer within" "$RUN_ERR"
    check "the Secret Service not blamed" "" "$(grep -o 'the Secret Service' <<<"$RUN_ERR")"
    check "ended within the bound and 10 s ($elapsed ms)" 1 "$((elapsed <= bound_ms + 10000))"
done
E2E_SECRETS+=(Pw-Hyg-Session-1 Pw-Hyg-Session-2 Pw-Hyg-Session-3)

e2e_finish
