// The command's entry on Linux: the process is guarded, then the arguments go to the command as
// they came.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <csignal>

#include "orvcore/signals.h"
#include "orvlogon.h"
#include "orvshared/standard_streams_posix.h"

int main(int argc, char* argv[]) {
    // Started with a standard stream closed, the command would give its number to the first file
    // or pipe it opens; /dev/null takes each such place before anything else runs.
    openClosedStandardStreams();
    // A password is in this process from its first instruction, in its arguments, and later in
    // the command's buffer. Before anything else: no core file that could keep it, and no reading
    // of this process's memory by other processes of the same user (ptrace, /proc/PID/mem). Both
    // last for the whole run, which is short. Neither hides the arguments themselves, which every
    // user can read in /proc/PID/cmdline until the command has overwritten the password.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A reader that has gone (`orvlogon | head -0`) must not kill the command: a write to a
    // broken pipe then fails with EPIPE, the text is lost, and the exit code stays what the
    // command did.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT, SIGTERM and SIGHUP during a change of the vault wait until it is whole and its
    // outcome shown; then they end the run as they would have (orvcore/signals.h). Before any
    // thread exists, so that none takes a signal that would not be held.
    orvcore::holdSignalsDuringChanges();
    return orvlogonMain(argc, argv);
}
