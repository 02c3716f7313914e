// The handlers of SIGINT, SIGTERM and SIGHUP. A handler may run on any thread of the process
// (GLib's worker blocks no signal), so it only counts, or ends the process.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "signals/held_signals.h"

namespace held_signals {
namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP};

void restoreDefault(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

void onSignal(int number) {
    const int saved = errno;
    if (!arrive(number)) {
        // Blocked while this handler runs, the signal ends the process as it returns.
        restoreDefault(number);
        ::raise(number);
    }
    errno = saved;
}

}  // namespace

void installHandlers() {
    // Once per process, as a static's initialisation is: unlike std::call_once (pthread_once),
    // which wakes any waiter with a system call even when there is none, this costs no call of
    // its own.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (const int number : kHeld) sigaddset(&action.sa_mask, number);
        // A call that the signal interrupts goes on: the handler only counts.
        action.sa_flags = SA_RESTART;
        for (const int number : kHeld) {
            struct sigaction before {};
            ::sigaction(number, nullptr, &before);
            // A signal that the process ignores (nohup's SIGHUP) stays ignored.
            if (before.sa_handler != SIG_IGN) ::sigaction(number, &action, nullptr);
        }
        return true;
    }();
    static_cast<void>(installed);
}

void endBy(int number) {
    std::fflush(nullptr);
    restoreDefault(number);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    // Not reached for these signals; should a program block them elsewhere, the status says it.
    ::_exit(128 + number);
}

const char* signalName(int number) {
    switch (number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return nullptr;
    }
}

}  // namespace held_signals
