// Signals that come while a store changes the vault (available from library version 1.2.0 on).
//
// A program that opts in keeps a change whole: from the first write of a set or clear to its
// last removal, SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) are held. A prompt
// that runs is dismissed at once, the change is finished or taken back within the vault's bound,
// and the call returns as usual. The signal then ends the process, with the signal's own default
// action, when the DefaultLogonStore that made the change is destroyed, that is after the program
// has shown the call's outcome. A signal outside a change ends the process at once, as it would
// have without the library (after dismissing a prompt that runs).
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

// The signal that came during the last change and has not ended the process yet, by its name
// ("SIGTERM", "Ctrl-C"); null when none did. A program shows it with the call's outcome.
ORVCORE_API const char* heldSignal();

}  // namespace orvcore
