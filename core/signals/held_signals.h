// How the library holds the signals of a process that opted in (orvcore/signals.h), shared by
// the store, the vaults that write and the prompts that run.
//
// A hold is taken by a running prompt, and by a change from its first write until its store is
// destroyed, after its outcome is shown. A signal that comes while a hold is taken is kept; one
// that comes while none is taken ends the process at once. Without the opt-in no signal ever
// arrives here, and every hold is a count that nothing reads.
#pragma once

namespace held_signals {

// One operation of the store that may change the vault, while it runs on this thread.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Taken by changeBegins(): the hold is this operation's.
    bool begun = false;

private:
    Operation* outer_ = nullptr;
};

// Said by a vault just before each write or removal: the first one of an operation takes the
// hold, which lasts past the operation until the store is destroyed, so that the outcome of a
// change is always shown before a signal ends the process.
void changeBegins();

// The store is destroyed: the holds of its changes end, and a signal held meanwhile ends the
// process now.
void storeEnds();

// The signal that came while held, 0 when none did: a prompt that runs is dismissed, and none
// starts.
int arrived();

// Held while a prompt runs. Once it ends outside a change, a signal that came meanwhile ends the
// process.
void promptBegins();
void promptEnds();

// The name of an arrived signal, as the user knows it.
const char* signalName(int number);

// ---- Shared with the platform's file (held_signals_posix.cpp, held_signals_win32.cpp) ----

// What a handler does with `number`: true when it is held, false when the process is to end now.
// Safe in a signal handler.
bool arrive(int number);

// Installs the platform's handlers, once.
void installHandlers();

// Ends the process by `number`, as the signal's own default action would. Does not return.
[[noreturn]] void endBy(int number);

}  // namespace held_signals
