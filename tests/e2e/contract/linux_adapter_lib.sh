# What the Linux vaults' adapters share (sourced by them): the built command and the library's
# read (logonread --hex), and a sandbox started once and stopped once.
: "${ORVLOGON:?ORVLOGON must name the built orvlogon}" "${LOGONREAD:?LOGONREAD must name logonread}"

adapter_run() { timeout -k 10 "${ORV_E2E_RUN_S:-300}" "$ORVLOGON" "$@"; }
# With ORV_READ_INSTALLED=1 the read goes through the core library that ORVLOGON loads (an
# installed tree's), not the one logonread was built with.
LOGONREAD_LIBS=${LD_LIBRARY_PATH:-}
if [[ "${ORV_READ_INSTALLED:-0}" == 1 ]]; then
    # shellcheck source=../installed_lib.sh
    . "$e2e_dir/installed_lib.sh"
    LOGONREAD_LIBS=$INSTALLED_LIBDIR
fi
adapter_read() { LD_LIBRARY_PATH=$LOGONREAD_LIBS timeout -k 10 120 "$LOGONREAD" --hex "$1"; }

# linux_sandbox START STOP: adapter_start runs START; adapter_stop runs STOP once after it.
linux_sandbox() {
    LINUX_SANDBOX_START=$1 LINUX_SANDBOX_STOP=$2 LINUX_SANDBOX_UP=0
}
adapter_start() { "$LINUX_SANDBOX_START" && LINUX_SANDBOX_UP=1; }
adapter_stop() {
    ((LINUX_SANDBOX_UP)) || return 0
    LINUX_SANDBOX_UP=0
    "$LINUX_SANDBOX_STOP"
}
