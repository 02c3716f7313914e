// Ctrl-C and Ctrl-Break at the console. Windows calls the handler on a thread of its own; when
// it declines, the next handler, the system's, ends the process with STATUS_CONTROL_C_EXIT.
// Closing the console, logging off and shutting down are left to the system, which ends the
// process a few seconds later whatever a handler does.
#include <windows.h>

#include <cstdio>
#include <mutex>

#include "signals/held_signals.h"

namespace held_signals {
namespace {

// The numbers under which the two events are held (those of the C runtime's signals).
constexpr int kCtrlC = 2;                    // SIGINT
constexpr int kCtrlBreak = 21;               // SIGBREAK
constexpr DWORD kControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    return arrive(event == CTRL_C_EVENT ? kCtrlC : kCtrlBreak) ? TRUE : FALSE;
}

}  // namespace

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(onControl, TRUE); });
}

void endBy(int) {
    std::fflush(nullptr);
    // What the system's own handler does for both events.
    ExitProcess(kControlCExit);
}

const char* signalName(int number) {
    switch (number) {
        case kCtrlC:
            return "Ctrl-C";
        case kCtrlBreak:
            return "Ctrl-Break";
        default:
            return nullptr;
    }
}

}  // namespace held_signals
