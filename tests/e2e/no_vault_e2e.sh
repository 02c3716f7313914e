#!/usr/bin/env bash
# When no Secret Service can be reached, every store call fails with its reason on standard error
# and exit code 20: nothing is reported as done that was not done.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/e2e_lib.sh"
source "$here/../sandbox/keyring.sh"
# A private bus with no Secret Service on it, and nothing that could start one.
sandbox_start --bus-only
bus=$DBUS_SESSION_BUS_ADDRESS
dead="unix:path=$SANDBOX_ROOT/run/no-such-socket"

runtime=$XDG_RUNTIME_DIR
mkdir -p "$SANDBOX_ROOT/no-bus"

# situation | DBUS_SESSION_BUS_ADDRESS ("-" unsets it, and no bus is at $XDG_RUNTIME_DIR/bus;
# "runtime" unsets it, and the bus is there) | start of the reason
situations=(
    "no bus address|-|no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set, and $SANDBOX_ROOT/no-bus/bus, which is \$XDG_RUNTIME_DIR/bus, is no socket of this user's); start a D-Bus session"
    "only a bus at \$XDG_RUNTIME_DIR/bus|runtime|no Secret Service answers on the session bus"
    "a dead socket|$dead|no D-Bus session bus is reachable at $dead, which DBUS_SESSION_BUS_ADDRESS names ("
    "a bus without a Secret Service|$bus|no Secret Service answers on the session bus"
)
# failure message | arguments
commands=(
    "$MSG_1464|sys1 /u user1 /p Pw-Hyg-Unreached-42"
    "$MSG_1465|sys1 /c"
    "$MSG_1465|sys1 /u user1 /c"
    "$MSG_1465|/c"
)
for situation in "${situations[@]}"; do
    IFS='|' read -r what address reason <<<"$situation"
    export XDG_RUNTIME_DIR=$runtime
    case $address in
        -) unset DBUS_SESSION_BUS_ADDRESS; XDG_RUNTIME_DIR=$SANDBOX_ROOT/no-bus ;;
        runtime) unset DBUS_SESSION_BUS_ADDRESS ;;
        *) export DBUS_SESSION_BUS_ADDRESS=$address ;;
    esac
    for command in "${commands[@]}"; do
        IFS='|' read -r message argline <<<"$command"
        read -r -a args <<<"$argline"
        case_name "$what: $argline"
        orv "${args[@]}"
        check "exit code" 20 "$RUN_RC"
        check "standard output" "" "$RUN_OUT"
        check_contains "reason" "${message}${reason}" "$RUN_ERR"
        check "one line" 1 "$(printf '%s' "$RUN_ERR" | wc -l)"
    done
done

# The hint names the vault.conf that this run would read: the one XDG_CONFIG_HOME chooses, and
# the one under HOME where it is unset or relative.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$SANDBOX_ROOT/no-bus
own_config=$XDG_CONFIG_HOME
for row in "$SANDBOX_ROOT/elsewhere|$SANDBOX_ROOT/elsewhere/orvane/vault.conf" \
    "-|$HOME/.config/orvane/vault.conf" "relative/conf|$HOME/.config/orvane/vault.conf"; do
    config=${row%%|*}
    case_name "the hint with XDG_CONFIG_HOME=$config"
    if [[ $config == - ]]; then unset XDG_CONFIG_HOME; else export XDG_CONFIG_HOME=$config; fi
    orv sys1 /u user1 /p Pw-Hyg-Unreached-42
    check "exit code" 20 "$RUN_RC"
    check_contains "the vault.conf named" "put the line vault = password-store in ${row#*|}." "$RUN_ERR"
done
export XDG_CONFIG_HOME=$own_config

e2e_finish
