# shellcheck shell=bash
# Sourced by the scripts that write the administrator's policy file: taking its path, and
# catching what the library gives the system log about a file it refuses, which must go to a
# file of the test, never to the machine's log. Needs e2e_lib.sh.

# policy_take_path: sets `policy` to the policy file built into the library (ORV_POLICY_FILE),
# which must lie inside the build tree (ORV_BUILD_DIR) and not be there yet; whatever the script
# puts there is removed when it ends. Exits 77 (skipped) for a library built with a policy path
# of the machine's own.
policy_take_path() {
    policy=${ORV_POLICY_FILE:?ORV_POLICY_FILE must name the policy file built into the library}
    local build=${ORV_BUILD_DIR:?ORV_BUILD_DIR must name the build tree}
    if [[ "$(realpath -m "$policy")" != "$(realpath -m "$build")"/* ]]; then
        echo "SKIP: the policy file $policy is not inside the build tree $build;"
        echo "      configure with -DCMAKE_INSTALL_SYSCONFDIR=<build dir>/etc to run these cases"
        printf '%d passed, %d failed\n' 0 0
        exit 77
    fi
    if [[ -e "$policy" ]]; then
        echo "a policy file is already at $policy; remove it first"
        exit 1
    fi
    mkdir -p "$(dirname "$policy")"
    on_exit 'rm -rf "$policy"'
}

# syslog_capture_start DIR: builds syslog_capture.c in DIR and sets SYSLOG_CAPTURE_LIB (the
# library to put in LD_PRELOAD) and exports ORV_SYSLOG_CAPTURE (the file the lines go to).
syslog_capture_start() {
    local dir=$1
    SYSLOG_CAPTURE_LIB=$dir/syslog_capture.so
    export ORV_SYSLOG_CAPTURE=$dir/syslog
    # A sanitized build wants its runtime first among the libraries; the capture library comes
    # before it, and takes nothing the runtime watches.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
    ${CC:-cc} -shared -fPIC -O1 -Wall -Wextra -Werror -o "$SYSLOG_CAPTURE_LIB" \
        "$(dirname "${BASH_SOURCE[0]}")/syslog_capture.c"
}
