// Signals that come while a store changes the vault (available from library version 1.2.0 on).
//
// A program that opts in keeps a change whole, and its outcome known: from the first write of a
// set or clear until the DefaultLogonStore that made it is destroyed, SIGINT, SIGTERM and SIGHUP
// (Ctrl-C and Ctrl-Break on Windows) are held. A prompt that runs is dismissed at once, the
// change is finished or taken back within the vault's bound, and the call returns as usual; the
// program shows its outcome (and heldSignal()). The signal then ends the process, with its own
// default action, as the store is destroyed. A signal outside a change ends the process at once,
// as it would have without the library (after dismissing a prompt that runs).
//
// Without the opt-in the library installs no handler and changes no signal's disposition: a
// signal then ends the process where it comes, a running prompt stays open, and a change may be
// left half made.
#pragma once

#include "orvcore/export.h"

namespace orvcore {

// Opts the process in. Call it at the start of main, before any thread exists: the handlers are
// the process's, and a thread started earlier may already have taken a signal that would not be
// held. A signal the process ignores when it is called (nohup's SIGHUP, a background job's
// SIGINT) stays ignored. Calling it again does nothing.
ORVCORE_API void holdSignalsDuringChanges();

// The signal held for a change of this thread whose store has not been destroyed yet, by its name
// ("SIGTERM", "Ctrl-C"); null when none came. A program shows it after the call's outcome.
ORVCORE_API const char* heldSignal();

}  // namespace orvcore
