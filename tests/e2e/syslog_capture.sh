# Sourced by the scripts that give the command a policy file it must refuse: the library then
# writes to the system log, and that must go to a file of the test, never to the machine's log.
#
# syslog_capture_start DIR: builds syslog_capture.c in DIR and sets SYSLOG_CAPTURE_LIB (the
# library to put in LD_PRELOAD) and exports ORV_SYSLOG_CAPTURE (the file the lines go to).
syslog_capture_start() {
    local dir=$1
    SYSLOG_CAPTURE_LIB=$dir/syslog_capture.so
    export ORV_SYSLOG_CAPTURE=$dir/syslog
    ${CC:-cc} -shared -fPIC -O1 -Wall -Wextra -Werror -o "$SYSLOG_CAPTURE_LIB" \
        "$(dirname "${BASH_SOURCE[0]}")/syslog_capture.c"
}
