// Start-up, the availability test and the choice of one command from the first argument.
#include <gtest/gtest.h>

#include <algorithm>

#include "orvlogon.h"
#include "process_args.h"
#include "run_command.h"

namespace {

const std::vector<std::string> kStartUp = {"context(Security)",
                                           "string(orvcomsg.dll)",
                                           "setMessageCatalog(1440,orvcomsg.dll)",
                                           "~string(orvcomsg.dll)",
                                           "activate",
                                           "isFunctionAvailable(4301)"};

std::vector<std::string> usageEvents() {
    std::vector<std::string> events = {"message(Orvane,Security,0)"};
    for (int number = 1444; number <= 1459; ++number) {
        events.push_back("loadText(" + std::to_string(number) + ")");
        events.push_back("print <" + std::to_string(number) + ">");
    }
    events.push_back("~message");
    events.push_back("~context");
    return events;
}

std::vector<std::string> clearAllEvents() {
    return concat({{"store", "clearAll"}, shown(1463, 0), {"~store", "~context"}});
}

std::vector<std::string> userIdMissingEvents() {
    return concat({{"store"}, shown(1442, 2), {"~store", "~context"}});
}

std::vector<std::string> listingEvents() { return concat({shown(1462, 0), {"~context"}}); }

TEST(StartUp, MakesTheContextThenAsksAboutTheFunctionBeforeAnythingElse) {
    const CommandRun run = runCommand({"/c"});
    ASSERT_GE(run.calls.size(), kStartUp.size());
    EXPECT_EQ(std::vector<std::string>(run.calls.begin(), run.calls.begin() + kStartUp.size()),
              kStartUp);
    EXPECT_EQ(run.calls.back(), "~context");
    EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "~context"), 1);
}

TEST(StartUp, RefusedFunctionEndsEveryRunSilentlyWithTwenty) {
    const std::vector<std::vector<std::string>> argvs = {
        {}, {"?"}, {"/?"}, {"/c"}, {"/d"}, {"sys1", "/u", "user1", "/p", "secret"}, {"sys1", "/x"}};
    for (const auto& args : argvs) {
        SCOPED_TRACE(args.empty() ? std::string("(no argument)") : args[0]);
        const CommandRun run =
            runCommand(args, [](RecordingCore& c) { c.functionAvailable = false; });
        EXPECT_EQ(run.exitCode, 20);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.calls, concat({kStartUp, {"~context"}}));
    }
}

struct SelectionCase {
    std::vector<std::string> args;
    std::vector<std::string> events;
    int exitCode;
};

TEST(CommandSelection, FirstArgumentChoosesOneCommand) {
    const std::vector<SelectionCase> cases = {
        {{}, usageEvents(), 0},
        {{"?"}, usageEvents(), 0},
        {{"/?"}, usageEvents(), 0},
        {{"?", "/c", "/d"}, usageEvents(), 0},  // later arguments are not read
        {{"/?", "sys1", "/u"}, usageEvents(), 0},
        {{"??"}, userIdMissingEvents(), 20},  // not exactly "?": a system name
        {{"-?"}, userIdMissingEvents(), 20},
        {{"/??"}, userIdMissingEvents(), 20},
        {{"?/"}, userIdMissingEvents(), 20},
        {{"/c"}, clearAllEvents(), 0},
        {{"/C"}, clearAllEvents(), 0},
        {{"/c", "sys1", "/u", "x"}, clearAllEvents(), 0},
        {{"/d"}, listingEvents(), 20},  // the test registry has no provider order
        {{"/D", "/c"}, listingEvents(), 20},
        {{"/u"}, userIdMissingEvents(), 20},  // an option word first is a system name
        {{"/p"}, userIdMissingEvents(), 20},
        {{""}, userIdMissingEvents(), 20},
        {{"/cd"}, userIdMissingEvents(), 20},
        {{"\xC3\xA9/c"}, userIdMissingEvents(), 20},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(no argument)")
                                    : "first argument '" + c.args[0] + "'");
        const CommandRun run = runCommand(c.args);
        EXPECT_EQ(run.events, c.events);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

// An argument that the platform could not hand over exactly (a character outside the code page)
// arrives as a null pointer. The run refuses it with 1467 only when it reads it, at its place in
// the order of reading: the first argument chooses, and of several faults the leftmost wins,
// as with every argument that did arrive. A password among the arguments is wiped.
TEST(StartUp, ArgumentNotHandedOverIsRefusedWhereItIsRead) {
    const std::vector<std::string> notHeld = concat({shown(1467, 2), {"~context"}});
    struct Case {
        std::vector<std::string> args;  // "(not held)" arrives as a null pointer
        std::vector<std::string> events;
        int exitCode;
    };
    const std::vector<Case> cases = {
        // The first argument: read by every run, and no command can be chosen from it.
        {{"(not held)"}, notHeld, 20},
        {{"(not held)", "/c"}, notHeld, 20},
        {{"(not held)", "/x", "/p", "s3cret"}, notHeld, 20},
        // Arguments that the chosen command never reads.
        {{"?", "(not held)"}, usageEvents(), 0},
        {{"/?", "(not held)", "/p", "s3cret"}, usageEvents(), 0},
        {{"/c", "(not held)"}, clearAllEvents(), 0},
        {{"/C", "/p", "(not held)"}, clearAllEvents(), 0},
        {{"/d", "(not held)"}, listingEvents(), 20},
        // The default-logon command: an option position or a value, in the order of reading.
        {{"sys1", "(not held)"}, notHeld, 20},
        {{"sys1", "/c", "(not held)"}, notHeld, 20},
        {{"sys1", "/u", "(not held)"}, notHeld, 20},
        {{"sys1", "/u", "u", "/p", "(not held)"}, notHeld, 20},
        {{"sys1", "/u", "u", "/p", "s3cret", "(not held)"}, notHeld, 20},
        {{"sys1", "(not held)", "/x"}, notHeld, 20},
        {{"sys1", "/x", "(not held)"}, concat({shownWithInsert(87, 2, "/x"), {"~context"}}), 20},
        {{"sys1", "/u", "u-too-long-1", "(not held)"}, concat({shown(1421, 2), {"~context"}}), 20},
        {{"sys1", "/u", "/p", "(not held)"}, concat({shown(1442, 2), {"~context"}}), 20},
        {{"sys1", "/p", "/u", "(not held)"}, concat({shown(1443, 2), {"~context"}}), 20},
        // A system name too long is the first fault, before any option is read.
        {{std::string(236, 's'), "(not held)"}, concat({shown(1466, 2), {"~context"}}), 20},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& arg : c.args) name += " [" + arg.substr(0, 12) + "]";
        SCOPED_TRACE(name);
        resetCore();
        registry_double::reset({});
        ProcessArgs process(c.args);
        core().watchedArgs = process.watched();
        for (std::size_t i = 0; i < c.args.size(); ++i)
            if (c.args[i] == "(not held)") process.argv()[i + 1] = nullptr;
        testing::internal::CaptureStdout();
        const int exitCode = orvlogonMain(process.argc(), process.argv());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(core().events(), c.events);
        EXPECT_EQ(
            std::vector<std::string>(core().calls.begin(), core().calls.begin() + kStartUp.size()),
            kStartUp);
        for (std::size_t i = 1; i < c.args.size(); ++i)
            if (c.args[i] == "s3cret") {
                EXPECT_EQ(process.after(i + 1), std::string(6, '\0'));
            }
    }
}

TEST(ClearAll, FailureIsReportedWithTheReasonAndNotConfirmed) {
    const CommandRun run = runCommand({"/c"}, [](RecordingCore& c) { c.storeFailure = "no bus"; });
    EXPECT_EQ(run.events, concat({{"store", "clearAll"},
                                  shownWithInsert(1465, 2, "no bus"),
                                  {"~store", "~context"}}));
    EXPECT_EQ(run.exitCode, 20);
}

TEST(ProviderListing, HeadingThenOneEmptyLineBeforeTheListing) {
    const CommandRun run = runCommand({"/d"});
    EXPECT_EQ(run.out, "<1462>\n\n");
}

TEST(Lifecycle, ObjectsAreReleasedWhenAnExceptionPasses) {
    resetCore();
    core().throwOnDisplay = true;
    EXPECT_THROW(runPrepared({"/c"}), std::runtime_error);
    const std::vector<std::string> calls = core().calls;
    resetCore();  // no later test may inherit a throwing display
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"display <1463>", "~message", "~store", "~context"}));
}

}  // namespace
