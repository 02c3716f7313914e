// Runs the command's logic against the recording core, as the process would run it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_double/recording_core.h"
#include "registry_double.h"

struct CommandRun {
    int exitCode = -1;
    std::string out;                     // standard output: texts and line ends, in order
    std::vector<std::string> events;     // the core calls, less context and CoreString
    std::vector<std::string> calls;      // every core call
    std::vector<std::string> argvAfter;  // the arguments as the run left them
};

// Runs the command with `args` (without its own name) against the recorder as it stands.
CommandRun runPrepared(const std::vector<std::string>& args);

// Runs the command with `args` against a fresh recorder and an empty registry; `setUp` may set
// the recorder's answers first.
template <typename SetUp>
CommandRun runCommand(const std::vector<std::string>& args, SetUp setUp) {
    resetCore();
    registry_double::reset({});
    setUp(core());
    return runPrepared(args);
}

inline CommandRun runCommand(const std::vector<std::string>& args) {
    return runCommand(args, [](RecordingCore&) {});
}

// The calls that showing one catalogue message makes, without and with an insert.
std::vector<std::string> shown(int number, int severity);
std::vector<std::string> shownWithInsert(int number, int severity, const std::string& insert);

// Joins call lists, for writing an expected sequence as its pieces.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts);
