// A program of the suite's kind that uses the library without opting in to held signals: every
// call must leave the process's signal dispositions and the calling thread's signal mask as it
// found them, and no other thread may see a disposition change while the call runs.
//
//   signal_dispositions SYSTEM
// sets SYSTEM, reads it, clears it, sets it again and clears all, each as one call of the
// library. The first call only is let change a disposition for a moment: GnuPG's library, set up
// by the first operation of the password store, ignores SIGPIPE while it does. Prints one line
// per change it saw and ends 1 when there was any, else 0; a failed call is said, and ends 2.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orvcore/default_logon_store.h"

namespace {

// The C library sets this flag of its own on every handler it installs.
constexpr int kRestorer = 0x04000000;

// What a signal's disposition is: its handler and flags, as a text that compares.
std::string disposition(int number) {
    struct sigaction action {};
    if (::sigaction(number, nullptr, &action) != 0) return "?";
    const void* handler = action.sa_handler == SIG_DFL ? nullptr
                          : action.sa_handler == SIG_IGN
                              ? reinterpret_cast<void*>(1)
                              : reinterpret_cast<void*>(action.sa_handler);
    char text[64];
    std::snprintf(text, sizeof text, "%s flags=%x",
                  handler == nullptr                      ? "default"
                  : handler == reinterpret_cast<void*>(1) ? "ignored"
                                                          : "handled",
                  static_cast<unsigned>(action.sa_flags & ~kRestorer));
    return text;
}

std::vector<std::string> dispositions() {
    std::vector<std::string> all;
    for (int number = 1; number < SIGRTMIN; ++number) all.push_back(disposition(number));
    return all;
}

std::string threadMask() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::string blocked;
    for (int number = 1; number < SIGRTMIN; ++number)
        if (sigismember(&mask, number) == 1) blocked += std::to_string(number) + " ";
    return blocked;
}

int changes = 0;

void compare(const char* call, const char* when, const std::vector<std::string>& before,
             const std::vector<std::string>& now) {
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == now[i]) continue;
        std::printf("%s: %s %s: %s, was %s\n", call, when, strsignal(static_cast<int>(i) + 1),
                    now[i].c_str(), before[i].c_str());
        ++changes;
    }
}

// Runs `call`, with another thread looking at the dispositions all the while unless `setUp`.
bool watched(const char* name, bool setUp, const std::function<StoreResult()>& call) {
    const std::vector<std::string> before = dispositions();
    const std::string mask = threadMask();
    std::atomic<bool> done{false};
    std::vector<std::string> seen = before;
    std::thread watcher([&] {
        while (!done.load()) {
            const std::vector<std::string> now = dispositions();
            for (std::size_t i = 0; i < now.size(); ++i)
                if (now[i] != before[i] && seen[i] == before[i]) seen[i] = now[i];
        }
    });
    const StoreResult result = call();
    done.store(true);
    watcher.join();
    if (!setUp) compare(name, "while it ran", before, seen);
    compare(name, "after it", before, dispositions());
    if (threadMask() != mask) {
        std::printf("%s: the thread's mask is {%s}, was {%s}\n", name, threadMask().c_str(),
                    mask.c_str());
        ++changes;
    }
    if (!result.ok()) std::printf("%s failed: %s\n", name, result.reason().c_str());
    return result.ok();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: signal_dispositions SYSTEM\n");
        return 2;
    }
    const char* system = argv[1];
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    const bool ok =
        watched("the first set", true,
                [&] { return store.setDefaultLogon(system, "USER1", "disp-test-1", 0); }) &&
        watched("a read", false, [&] { return store.readDefaultLogon(system, logon); }) &&
        watched("a clear", false, [&] { return store.clearSystem(system, nullptr); }) &&
        watched("a set", false,
                [&] { return store.setDefaultLogon(system, "USER2", "disp-test-2", 0); }) &&
        watched("a clear all", false, [&] { return store.clearAll(); });
    if (!ok) return 2;
    return changes == 0 ? 0 : 1;
}
