# The tests' own Secret Service (fake_secret_service) in its prompt form, on the private bus that
# sandbox_start --bus-only made (sourced, not run). Needs FAKE_SECRET_SERVICE and SANDBOX_ROOT.
#   fake_start LOCKED ANSWER   a fresh service, with an empty log; FAKE_PID is its process
#   fake_stop                  stops it (also when the script ends)
#   calls                      the service's log as one line, its lines joined by "|"
: "${FAKE_SECRET_SERVICE:?FAKE_SECRET_SERVICE must name the test service}"
fake_log=$SANDBOX_ROOT/service.log
FAKE_PID=""

fake_start() {
    : >"$fake_log"
    "$FAKE_SECRET_SERVICE" prompt "$1" "$2" "$fake_log" >"$SANDBOX_ROOT/fake.out" 2>&1 </dev/null &
    FAKE_PID=$!
    wait_until 60 "the test Secret Service to come up" grep -q ready "$SANDBOX_ROOT/fake.out" ||
        fail "the test Secret Service did not come up"
}
fake_stop() {
    [[ -n "$FAKE_PID" ]] && stop_pid 10 "the test Secret Service" "$FAKE_PID"
    FAKE_PID=""
}
on_exit fake_stop
calls() { paste -sd'|' "$fake_log"; }
