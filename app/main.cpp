#include "orvlogon.h"

#ifndef _WIN32
#include <csignal>
#endif

int main(int argc, char* argv[]) {
#ifndef _WIN32
    // A reader that has gone (`orvlogon | head -0`) must not kill the command: a write to a
    // broken pipe then fails with EPIPE, the text is lost, and the exit code stays what the
    // command did.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return orvlogonMain(argc, argv);
}
