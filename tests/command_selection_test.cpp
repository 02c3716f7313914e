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
// arrives as a null pointer: after the availability test the run ends with 1467, whatever the
// command, before any store is made, and a password among the arguments is wiped.
TEST(StartUp, ArgumentNotHandedOverEndsTheRunBeforeAnyCommand) {
    const std::vector<std::vector<std::string>> argvs = {
        {"/c", "(not held)"},
        {"sys1", "/u", "user1", "/p", "s3cret", "(not held)"},
        {"(not held)", "/c"},
        {"?", "(not held)"}};
    for (const auto& args : argvs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        resetCore();
        ProcessArgs process(args);
        const auto held = std::find(args.begin(), args.end(), "(not held)") - args.begin();
        process.argv()[held + 1] = nullptr;
        testing::internal::CaptureStdout();
        const int exitCode = orvlogonMain(process.argc(), process.argv());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(exitCode, 20);
        EXPECT_EQ(core().calls, concat({kStartUp, shown(1467, 2), {"~context"}}));
        if (args.size() > 4) {
            EXPECT_EQ(process.after(5), std::string(6, '\0'));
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
