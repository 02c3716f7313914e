// Argument handling against the recording core: whatever the argument vector, the command ends
// with 0 or 20, makes a store operation only when it accepted every argument, shows no error
// before one, and never shows a password it was given.
//
// Whatever the vector, every argument that follows a "/p" token is overwritten before the first
// store operation and by the end of the run.
//
// An argument that the platform could not hand over (Windows: a character outside the code page)
// arrives as a null pointer: it is refused with 1467 only where the command reads it, and at
// every other place it changes nothing.
//
// Input: the first byte sets the core's answers (bit 0: the function is turned off, bit 1: every
// store operation fails); the rest is the arguments, each ended by a zero byte. An argument that
// is the one byte 0x01 arrives as a null pointer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core_double/recording_core.h"
#include "orvlogon.h"
#include "process_args.h"
#include "registry_double.h"

namespace {

constexpr std::size_t kMaxArguments = 16;
constexpr const char* kFailureReason = "the vault refused it";
constexpr const char* kNotHeld = "\x01";

// Capacities of the command's buffers, less the ending zero.
constexpr std::size_t kSystemNameLimit = 235;
constexpr std::size_t kUserIdLimit = 10;
constexpr std::size_t kPasswordLimit = 256;

[[noreturn]] void fault(const char* what, const std::vector<std::string>& args) {
    std::fprintf(stderr, "argument fuzzing: %s\narguments:", what);
    for (const std::string& arg : args) std::fprintf(stderr, " [%s]", arg.c_str());
    std::fprintf(stderr, "\ncalls:\n");
    for (const std::string& call : core().calls) std::fprintf(stderr, "  %s\n", call.c_str());
    std::abort();
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// What a run of the default-logon command may accept, worked out from the arguments alone:
// options at option positions only, each /u and /p with a value, every value within its buffer.
// The command refuses more than this (a missing user ID, say); it must never accept less.
struct Reading {
    bool acceptable = true;
    std::vector<std::size_t> passwords;  // indexes into args of the values given after /p
};

Reading readArguments(const std::vector<std::string>& args) {
    Reading reading;
    if (args.empty() || args[0].size() > kSystemNameLimit || args[0] == kNotHeld)
        reading.acceptable = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == kNotHeld) reading.acceptable = false;
        const bool user = sameIgnoringCase(args[i], "/u");
        const bool password = sameIgnoringCase(args[i], "/p");
        if (!user && !password) {
            if (!sameIgnoringCase(args[i], "/c")) reading.acceptable = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            reading.acceptable = false;
            break;
        }
        ++i;
        if (password) reading.passwords.push_back(i);
        if (args[i].size() > (user ? kUserIdLimit : kPasswordLimit) || args[i] == kNotHeld)
            reading.acceptable = false;
    }
    return reading;
}

// The argument of a recorded call "<prefix><argument>)".
std::string between(const std::string& call, const char* prefix) {
    const std::size_t start = std::strlen(prefix);
    return call.substr(start, call.size() - start - 1);
}

struct Shown {
    int severity;
    int number;  // 0 for a literal line
};

// Every argument after a "/p" token, wherever it stands, is zeros by the first store operation
// and when the run has ended.
void checkPasswordsWiped(const std::vector<std::string>& args, const ProcessArgs& process) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (!sameIgnoringCase(args[i], "/p") || args[i + 1] == kNotHeld) continue;
        const std::string zeros(args[i + 1].size(), '\0');
        if (process.after(i + 2) != zeros)
            fault("an argument after /p is left in the arguments", args);
        const auto& atStore = core().argsAtFirstStoreOperation;
        if (atStore && (*atStore)[i + 1] != zeros)
            fault("an argument after /p is still there at the first store operation", args);
    }
}

}  // namespace

namespace {

void runAndCheck(const std::uint8_t* data, std::size_t size) {
    const bool turnedOff = (data[0] & 1) != 0;
    const bool storeFails = (data[0] & 2) != 0;

    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 1; i < size && args.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty() && args.size() < kMaxArguments) args.push_back(current);

    ProcessArgs process(args);

    resetCore();
    core().watchedArgs = process.watched();
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == kNotHeld) process.argv()[i + 1] = nullptr;
    core().functionAvailable = !turnedOff;
    if (storeFails) core().storeFailure = kFailureReason;
    const int exitCode = orvlogonMain(process.argc(), process.argv());
    const std::vector<std::string>& calls = core().calls;

    if (exitCode != 0 && exitCode != 20) fault("exit code other than 0 and 20", args);
    checkPasswordsWiped(args, process);

    std::vector<Shown> shown;
    std::vector<std::string> shownTexts;  // inserts and literal lines
    std::size_t storeOperations = 0;
    std::size_t errorsBeforeStore = 0;
    bool setLogon = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        if (startsWith(call, "message(")) {
            const int severity = call.find(",2)") != std::string::npos ? 2 : 0;
            int number = 0;
            if (i + 1 < calls.size() && startsWith(calls[i + 1], "loadText("))
                number = std::atoi(calls[i + 1].c_str() + std::strlen("loadText("));
            shown.push_back({severity, number});
            if (severity == 2 && storeOperations == 0) ++errorsBeforeStore;
        } else if (startsWith(call, "replaceInsert(%1,")) {
            shownTexts.push_back(between(call, "replaceInsert(%1,"));
        } else if (startsWith(call, "setText(")) {
            shownTexts.push_back(between(call, "setText("));
        } else if (startsWith(call, "setDefaultLogon(") || startsWith(call, "clearSystem(") ||
                   call == "clearAll") {
            ++storeOperations;
            setLogon = setLogon || startsWith(call, "setDefaultLogon(");
        }
    }

    if (turnedOff) {
        if (exitCode != 20 || !shown.empty() || storeOperations != 0)
            fault("a run turned off by policy did something", args);
        return;
    }
    if (storeOperations > 1) fault("more than one store operation", args);
    if (storeOperations == 1) {
        if (errorsBeforeStore != 0) fault("an error message, then a store operation", args);
        const Shown& last = shown.empty() ? Shown{-1, -1} : shown.back();
        if (storeFails) {
            if (exitCode != 20 || last.severity != 2 ||
                (last.number != 1464 && last.number != 1465))
                fault("a failed store operation not reported as failed", args);
        } else {
            for (const Shown& s : shown)
                if (s.severity == 2) fault("an error message with a store operation", args);
            if (exitCode != 0) fault("a store operation that succeeded, and exit code 20", args);
        }
        if (setLogon && core().passwordWipedBeforeStoreRelease != true)
            fault("the password buffer was not wiped before the store was released", args);
    }

    const bool clearAll = !args.empty() && sameIgnoringCase(args[0], "/c");
    const bool usageOrListing =
        args.empty() || args[0] == "?" || args[0] == "/?" || sameIgnoringCase(args[0], "/d");
    if (usageOrListing && storeOperations != 0)
        fault("usage or listing made a store operation", args);
    if (clearAll && storeOperations != 1) fault("clear all without its store operation", args);
    const bool notHeldShown = std::find_if(shown.begin(), shown.end(), [](const Shown& s) {
                                  return s.number == 1467;
                              }) != shown.end();
    if (notHeldShown && std::find(args.begin(), args.end(), kNotHeld) == args.end())
        fault("1467 for arguments that all arrived", args);
    if (notHeldShown && (clearAll || usageOrListing))
        fault("1467 for an argument that the command does not read", args);
    if (!args.empty() && args[0] == kNotHeld && (shown.size() != 1 || !notHeldShown))
        fault("a first argument that did not arrive, and not 1467 alone", args);
    if (notHeldShown && storeOperations != 0) fault("1467, and a store operation", args);

    const Reading reading = readArguments(args);
    if (!clearAll && !usageOrListing && storeOperations != 0 && !reading.acceptable)
        fault("a store operation although an argument is not acceptable", args);
    // Passwords are looked for only where the command reads one, where no other argument holds the
    // same bytes and where the fixed failure text cannot hold them by chance.
    if (!clearAll && !usageOrListing) {
        for (const std::size_t at : reading.passwords) {
            const std::string& password = args[at];
            if (password.size() < 4) continue;
            bool elsewhere = std::string_view(kFailureReason).find(password) != std::string::npos;
            for (std::size_t j = 0; j < args.size(); ++j)
                if (j != at && args[j].find(password) != std::string::npos) elsewhere = true;
            if (elsewhere) continue;
            for (const std::string& text : shownTexts)
                if (text.find(password) != std::string::npos) fault("a password was shown", args);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    runAndCheck(data, size);
    // What the doubles hold goes within the run, so that libFuzzer's leak check sees every
    // allocation of a run freed by its end.
    resetCore();
    registry_double::reset({});
    return 0;
}
