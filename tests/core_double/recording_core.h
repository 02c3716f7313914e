// A recording double of the core services layer, linked into the unit tests in place of orvcore.
// Each call of the layer appends one entry to `core().calls`; tests set the answers first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct RecordingCore {
    // Answers.
    bool functionAvailable = true;
    std::optional<std::string> storeFailure;  // when set, every store operation fails with it
    std::optional<std::string> storeNotice;   // else, when set, each succeeds with this notice
    bool throwOnDisplay = false;              // display throws, to follow the objects' release
    const char* heldSignal = nullptr;         // what orvcore::heldSignal() answers

    // What happened, in order. Messages are "msg N/S" or "msg N/S insert=<text>", written when
    // shown; a literal line is "line <text>"; the others name the call.
    std::vector<std::string> calls;
    // The password buffer handed to setDefaultLogon, as the store saw it on its release:
    // true when every byte of it was zero by then.
    std::optional<bool> passwordWipedBeforeStoreRelease;

    // The run's argument vector, each entry with the size it had at the start; empty when the
    // test did not give one. The double looks at it when a store operation is made and when an
    // error is shown.
    std::vector<std::pair<const char*, std::size_t>> watchedArgs;
    std::optional<std::vector<std::string>> argsAtFirstStoreOperation;
    std::vector<std::vector<std::string>> argsAtErrorDisplay;  // one entry per error shown

    // Entries other than those of the context and of CoreString, which most tests leave aside.
    std::vector<std::string> events() const;
};

// The one recorder of the test process; reset() gives a fresh one.
RecordingCore& core();
void resetCore();
