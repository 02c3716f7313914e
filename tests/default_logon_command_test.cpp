// The default-logon command: its arguments, the one store call it makes, and its messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "run_command.h"

namespace {

// There is no "store" entry here: these faults must be found while the arguments are read, before
// a store is made.
std::vector<std::string> refused(int number) { return concat({shown(number, 2), {"~context"}}); }

// The store is made and released with no operation recorded between, as for a user ID or password
// that turns out to be missing once every argument has been accepted.
std::vector<std::string> refusedAfterStore(int number) {
    return concat({{"store"}, shown(number, 2), {"~store", "~context"}});
}

// The insert is the argument byte for byte, so "Ab\xE9%1" must come back with its case, its high
// byte and its percent sign unchanged.
std::vector<std::string> notAccepted(const std::string& argument) {
    return concat({shownWithInsert(87, 2, argument), {"~context"}});
}

// Callers pass the names as the store should receive them, already in capitals, and the password
// as typed. The closing 0 is the flags argument.
std::vector<std::string> set(const std::string& system, const std::string& user,
                             const std::string& password) {
    return concat({{"store", "setDefaultLogon(" + system + "," + user + "," + password + ",0)"},
                   shown(1441, 0),
                   {"~store", "~context"}});
}

// The user "(null)" is how the double writes a null pointer, which is what the store gets when no
// user ID was given.
std::vector<std::string> cleared(const std::string& system, const std::string& user) {
    return concat({{"store", "clearSystem(" + system + "," + user + ")"},
                   shown(1463, 0),
                   {"~store", "~context"}});
}

// One command line with the full list of events and the exit code it must give; the first field
// only labels a failure.
struct LogonCase {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> events;
    int exitCode;
};

// Each pair of lengths stands on both sides of a limit: 10 and 11 bytes for the user ID, 256 and
// 257 for the password, 235 and 236 for the system name. The shorter one must be accepted and the
// longer one refused.
const std::string k10(10, 'u');
const std::string k11(11, 'u');
const std::string k256(256, 'p');
const std::string k257(257, 'p');
const std::string k235(235, 's');
const std::string k236(236, 's');
const std::string k235Upper(235, 'S');

// The whole list of events is compared, so a second store call, an extra message or a release in
// the wrong order fails a case just as a wrong message number does.
TEST(DefaultLogonCommand, EveryWayThroughTheArguments) {
    // An option word after "/u" or "/p" is a missing value only if it names the other option and
    // that one has no value yet. In sys1 /u /p pw no password is known, so 1442 follows; in sys1
    // /p pw /u /p the password is already there, so the second /p becomes the user ID "/P". The
    // word "/c" after "/u" is taken as a user ID even without a password, and the run then ends
    // with 1443.
    const std::vector<LogonCase> cases = {
        // An option position holding anything else: message 87 with that argument.
        {"unknown option", {"sys1", "/x"}, notAccepted("/x"), 20},
        {"empty option", {"sys1", ""}, notAccepted(""), 20},
        {"question mark", {"sys1", "?"}, notAccepted("?"), 20},
        {"insert as typed", {"sys1", "/u", "a", "Ab\xE9%1"}, notAccepted("Ab\xE9%1"), 20},
        {"leftmost fault", {"sys1", "/u", "a", "/q", "/u"}, notAccepted("/q"), 20},
        {"bare value", {"sys1", "user1"}, notAccepted("user1"), 20},
        // "/u" without a value.
        {"/u last", {"sys1", "/u"}, refused(1442), 20},
        {"/u last after password", {"sys1", "/p", "pw", "/u"}, refused(1442), 20},
        {"/u then /p, no password yet", {"sys1", "/u", "/p", "pw"}, refused(1442), 20},
        {"/u then /P, no password yet", {"sys1", "/u", "/P", "pw"}, refused(1442), 20},
        {"user ID of 11 bytes", {"sys1", "/u", k11, "/p", "pw"}, refused(1421), 20},
        {"user ID of 10 bytes",
         {"sys1", "/u", k10, "/p", "pw"},
         set("SYS1", std::string(10, 'U'), "pw"),
         0},
        // "/p" without a value.
        {"/p last", {"sys1", "/p"}, refused(1443), 20},
        {"/p then /u, no user ID yet", {"sys1", "/p", "/u", "user1"}, refused(1443), 20},
        {"password of 257 bytes", {"sys1", "/u", "u1", "/p", k257}, refused(1422), 20},
        {"password of 256 bytes", {"sys1", "/u", "u1", "/p", k256}, set("SYS1", "U1", k256), 0},
        // Clearing: the user ID goes as typed, a password is not used.
        {"clear", {"sys1", "/c"}, cleared("SYS1", "(null)"), 0},
        {"clear twice", {"sys1", "/c", "/C"}, cleared("SYS1", "(null)"), 0},
        {"clear with user ID", {"Sys1", "/c", "/u", "user1"}, cleared("SYS1", "user1"), 0},
        {"clear with password only", {"sys1", "/C", "/p", "pw"}, cleared("SYS1", "(null)"), 0},
        {"clear after both", {"sys1", "/u", "u", "/p", "pw", "/c"}, cleared("SYS1", "u"), 0},
        // Every argument accepted, something missing: the store is made and released.
        {"no options", {"sys1"}, refusedAfterStore(1442), 20},
        {"empty user ID", {"sys1", "/u", "", "/p", "pw"}, refusedAfterStore(1442), 20},
        {"password only", {"sys1", "/p", "pw"}, refusedAfterStore(1442), 20},
        {"user ID only", {"sys1", "/u", "user1"}, refusedAfterStore(1443), 20},
        {"empty password", {"sys1", "/u", "user1", "/p", ""}, refusedAfterStore(1443), 20},
        {"/c as the user ID", {"sys1", "/u", "/c"}, refusedAfterStore(1443), 20},
        // Setting.
        {"set", {"sys1", "/u", "user1", "/p", "Pa ss\xE9"}, set("SYS1", "USER1", "Pa ss\xE9"), 0},
        {"options in capitals", {"sYs1", "/U", "uSer1", "/P", "pW"}, set("SYS1", "USER1", "pW"), 0},
        {"password first", {"sys1", "/p", "pw", "/u", "user1"}, set("SYS1", "USER1", "pw"), 0},
        {"/p as user ID after a password",
         {"sys1", "/p", "pw", "/u", "/p"},
         set("SYS1", "/P", "pw"),
         0},
        {"/u as password after a user ID",
         {"sys1", "/u", "u1", "/p", "/u"},
         set("SYS1", "U1", "/u"),
         0},
        {"/c as the user ID, with a password",
         {"sys1", "/u", "/c", "/p", "pw"},
         set("SYS1", "/C", "pw"),
         0},
        {"/u as the user ID", {"sys1", "/u", "/u", "/p", "pw"}, set("SYS1", "/U", "pw"), 0},
        {"/p as the password", {"sys1", "/p", "/p", "/u", "x"}, set("SYS1", "X", "/p"), 0},
        {"last values count",
         {"sys1", "/u", "a", "/p", "x", "/u", "b", "/p", "y"},
         set("SYS1", "B", "y"),
         0},
        {"bytes above 127 unchanged",
         {"\xE9sys", "/u", "\xE9u", "/p", "p"},
         set("\xE9SYS", "\xE9U", "p"),
         0},
        // The system name is taken as typed, also when it is empty or holds only blanks: nothing
        // is trimmed, so each of these names a system of its own.
        {"empty system name", {"", "/u", "u", "/p", "p"}, set("", "U", "p"), 0},
        {"blank system name", {" ", "/u", "u", "/p", "p"}, set(" ", "U", "p"), 0},
        {"system name of a tab", {"\t", "/u", "u", "/p", "p"}, set("\t", "U", "p"), 0},
        {"blanks around a system name",
         {" sys1 ", "/u", "u", "/p", "p"},
         set(" SYS1 ", "U", "p"),
         0},
        {"empty system name cleared", {"", "/c"}, cleared("", "(null)"), 0},
        {"blank system name cleared", {"  ", "/c", "/u", "u"}, cleared("  ", "u"), 0},
        {"empty system name, nothing to set", {""}, refusedAfterStore(1442), 20},
        // The system name's buffer holds 235 bytes; a longer name is refused before anything else.
        {"system name of 235 bytes", {k235, "/u", "u", "/p", "p"}, set(k235Upper, "U", "p"), 0},
        {"system name of 236 bytes", {k236, "/u", "u", "/p", "p"}, refused(1466), 20},
        {"long name before other faults", {k236, "/x"}, refused(1466), 20},
    };
    for (const LogonCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandRun run = runCommand(c.args);
        EXPECT_EQ(run.events, c.events);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

TEST(DefaultLogonCommand, FailedStoreIsReportedWithTheReasonAndNotConfirmed) {
    // The same failure text is used for both operations; only the message number around it
    // differs, 1464 for setting and 1465 for clearing.
    struct Case {
        std::vector<std::string> args;
        std::string call;
        int failure;
    };
    const std::vector<Case> cases = {
        {{"sys1", "/u", "u", "/p", "pw"}, "setDefaultLogon(SYS1,U,pw,0)", 1464},
        {{"sys1", "/c"}, "clearSystem(SYS1,(null))", 1465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const CommandRun run = runCommand(
            c.args, [](RecordingCore& core) { core.storeFailure = "the keyring is locked"; });
        // Neither 1441 nor 1463 may appear, and the store and the context are still released in
        // that order after the error.
        EXPECT_EQ(run.events, concat({{"store", c.call},
                                      shownWithInsert(c.failure, 2, "the keyring is locked"),
                                      {"~store", "~context"}}));
        EXPECT_EQ(run.exitCode, 20);
    }
}

// A notice is no failure: the change stands, so the confirmation comes first and the exit code
// stays 0, although 1468 is shown with severity 2.
TEST(DefaultLogonCommand, AChangeMadeButNotRecordedIsConfirmedAndTheNoticeFollows) {
    struct Case {
        std::vector<std::string> args;
        std::string call;
        int confirmation;
    };
    // Clear all is listed too, because it is chosen by the first argument and not by the options
    // of a system.
    const std::vector<Case> cases = {
        {{"sys1", "/u", "u", "/p", "pw"}, "setDefaultLogon(SYS1,U,pw,0)", 1441},
        {{"sys1", "/c"}, "clearSystem(SYS1,(null))", 1463},
        {{"/c"}, "clearAll", 1463},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const CommandRun run =
            runCommand(c.args, [](RecordingCore& core) { core.storeNotice = "git did not."; });
        EXPECT_EQ(run.events, concat({{"store", c.call},
                                      shown(c.confirmation, 0),
                                      shownWithInsert(1468, 2, "git did not."),
                                      {"~store", "~context"}}));
        EXPECT_EQ(run.exitCode, 0);
    }
}

// A signal that the library held during the change is named after the outcome, whatever the
// outcome, before the store goes (whose release ends the run by it); the exit code is the
// outcome's, for a library that was not asked to hold.
TEST(DefaultLogonCommand, ASignalHeldDuringTheChangeIsNamedAfterTheOutcome) {
    // A failure left empty makes the store succeed; outcome holds the events expected just before
    // the signal is named.
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> failure;
        std::vector<std::string> outcome;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"sys1", "/u", "u", "/p", "pw"}, std::nullopt, shown(1441, 0), 0},
        {{"sys1", "/u", "u", "/p", "pw"}, "kept USER0", shownWithInsert(1464, 2, "kept USER0"), 20},
        {{"sys1", "/c"}, std::nullopt, shown(1463, 0), 0},
        {{"/c"}, "one is left", shownWithInsert(1465, 2, "one is left"), 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.failure ? " failing" : ""));
        const CommandRun run = runCommand(c.args, [&](RecordingCore& core) {
            core.storeFailure = c.failure;
            core.heldSignal = "SIGTERM";
        });
        // The copy is taken apart from its end: first the two releases, then message 1469, then
        // the outcome. The entries before the outcome, such as the store call, are not compared
        // here.
        std::vector<std::string> events = run.events;
        // The iterator arithmetic below must not step before the beginning, so a list that is too
        // short ends the test here.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
                  (std::vector<std::string>{"~store", "~context"}));
        events.resize(events.size() - 2);
        const std::vector<std::string> named = shownWithInsert(1469, 2, "SIGTERM");
        // Checks room for both slices at once, as the second is taken after the first has been cut
        // off.
        ASSERT_GE(events.size(), c.outcome.size() + named.size());
        EXPECT_EQ(
            std::vector<std::string>(events.end() - static_cast<long>(named.size()), events.end()),
            named);
        events.resize(events.size() - named.size());
        EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<long>(c.outcome.size()),
                                           events.end()),
                  c.outcome);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

TEST(DefaultLogonCommand, PasswordIsWipedOnceHandedOn) {
    // The password stands before the user ID, so the run has to go on reading after it has taken
    // the password.
    const CommandRun run = runCommand({"sys1", "/p", "s3cret", "/u", "u"});
    ASSERT_EQ(run.exitCode, 0);
    // The command's own buffer, looked at when the store is released.
    EXPECT_EQ(core().passwordWipedBeforeStoreRelease, true);
    // The argument the process was given no longer shows it.
    EXPECT_EQ(run.argvAfter[2], std::string(6, '\0'));
    // An argument that does not follow a "/p" keeps its text, which shows that the wipe does not
    // simply clear the whole vector.
    EXPECT_EQ(run.argvAfter[4], "u");
}

// Every argument that follows a "/p" token, wherever it stands, is overwritten, whatever became
// of it: used, refused, replaced, not used, or never read because the run ended before it. Each
// is gone before the first store operation, and before an error is shown, but for the argument
// that message 87 shows: that one goes once the message is out.
TEST(DefaultLogonCommand, EveryArgumentAfterAPasswordOptionIsWiped) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string firstShown;              // the first text the run shows
        std::vector<std::size_t> passwords;  // indexes into args
        // The default -1 matches no index, so in those cases no password argument may still be
        // readable while an error shows.
        int shownWhileErrorShows = -1;       // the index of 87's insert, if it is one of them
    };
    // Indexes count from the first argument as 0. In sys1 /u u /p /P /p pw the tokens at 3, 4 and
    // 5 each mark the argument after them, which gives 4, 5 and 6, although the command itself
    // takes "/P" and then "pw" as passwords. A "/p" at the very end marks nothing.
    const std::vector<Case> cases = {
        {"set", {"sys1", "/u", "u", "/p", "s3cret"}, "<1441>", {4}},
        {"refused as too long", {"sys1", "/u", "u", "/p", k257}, "<1422>", {4}},
        {"replaced by a later /p",
         {"sys1", "/p", "first", "/u", "u", "/p", "second"},
         "<1441>",
         {2, 6}},
        {"not used with /c", {"sys1", "/c", "/p", "s3cret"}, "<1463>", {3}},
        {"after a refused argument", {"sys1", "/x", "/p", "s3cret"}, "<87> insert=/x", {3}},
        {"after a refused user ID", {"sys1", "/u", "u-too-long-1", "/P", "s3cret"}, "<1421>", {4}},
        {"with /u missing its value", {"sys1", "/p", "s3cret", "/u"}, "<1442>", {2}},
        {"after clear all", {"/c", "/p", "s3cret"}, "<1463>", {2}},
        {"after the usage text", {"?", "/p", "s3cret"}, "<1444>", {2}},
        {"after the provider listing", {"/d", "/p", "s3cret"}, "<1462>", {2}},
        // A "/p" that is itself the value of a "/p" is still a token: what follows it goes too.
        {"clear all, /p twice", {"/c", "/p", "/p", "secret1"}, "<1463>", {2, 3}},
        {"listing, /p twice", {"/d", "/P", "/p", "secret1"}, "<1462>", {2, 3}},
        {"/p as the password, then a refused argument",
         {"sys1", "/p", "/p", "secret1"},
         "<87> insert=secret1",
         {2, 3},
         3},
        {"clear, /p as the password, then a refused argument",
         {"sys1", "/c", "/p", "/p", "secret1"},
         "<87> insert=secret1",
         {3, 4},
         4},
        {"/p as the system name", {"/p", "secret1"}, "<87> insert=secret1", {1}, 1},
        {"/u before /p twice", {"sys1", "/u", "/p", "/p", "pw"}, "<1442>", {3, 4}},
        {"three /p in a row", {"sys1", "/u", "u", "/p", "/P", "/p", "pw"}, "<1441>", {4, 5, 6}},
        {"/p last", {"sys1", "/u", "u", "/p"}, "<1443>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = runCommand(c.args);
        // Only the first line of the output is compared, since the usage text prints many; without
        // a line end, find gives npos and substr returns everything.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstShown);
        const auto wiped = [&](std::size_t i) {
            return std::find(c.passwords.begin(), c.passwords.end(), i) != c.passwords.end();
        };
        // Compares one snapshot with the original arguments; kept is the index of an argument that
        // may still be readable at that moment, or -1 for none.
        const auto expectState = [&](const std::vector<std::string>& now, int kept) {
            // The loop indexes both lists, so their sizes must agree first. A failed ASSERT leaves
            // only this lambda, and the remaining snapshots are still checked.
            ASSERT_EQ(now.size(), c.args.size());
            for (std::size_t i = 0; i < c.args.size(); ++i) {
                const bool gone = wiped(i) && static_cast<int>(i) != kept;
                // A wiped argument keeps its length: "s3cret" becomes six zero bytes and "/p" two.
                // The others must be untouched, so wiping too much fails as well.
                EXPECT_EQ(now[i], gone ? std::string(c.args[i].size(), '\0') : c.args[i])
                    << "argument " << i;
            }
        };
        {
            SCOPED_TRACE("as the run left them");
            expectState(run.argvAfter, -1);
        }
        // Unset when the run made no store operation, as with a refused argument, the usage text
        // or the provider listing.
        if (core().argsAtFirstStoreOperation) {
            SCOPED_TRACE("at the first store operation");
            expectState(*core().argsAtFirstStoreOperation, -1);
        }
        // Empty when no error was shown. For sys1 /p /p secret1 the argument at 2 must already be
        // zero here while the one at 3 is still readable, because it is the insert of message 87;
        // the check on argvAfter then expects both to be gone.
        for (const std::vector<std::string>& now : core().argsAtErrorDisplay) {
            SCOPED_TRACE("while an error is shown");
            expectState(now, c.shownWhileErrorShows);
        }
    }
}

// The run ends here before a command is chosen, so the wipe cannot depend on the command's own
// reading of its arguments.
TEST(DefaultLogonCommand, PasswordArgumentsAreWipedWhenTheFunctionIsOff) {
    const CommandRun run = runCommand({"sys1", "/u", "u", "/p", "s3cret"},
                                      [](RecordingCore& c) { c.functionAvailable = false; });
    EXPECT_EQ(run.argvAfter[4], std::string(6, '\0'));
}

TEST(DefaultLogonCommand, PasswordAppearsInNoMessage) {
    // The three runs end differently: with message 87 for "/x", with 1442 for the missing user ID,
    // and with a clear that the store refuses.
    const std::vector<std::vector<std::string>> argvs = {
        {"sys1", "/p", "s3cret", "/x"},
        {"sys1", "/p", "s3cret"},
        {"sys1", "/u", "user1", "/p", "s3cret", "/c"},
    };
    for (const auto& args : argvs) {
        const CommandRun run =
            runCommand(args, [](RecordingCore& c) { c.storeFailure = "refused"; });
        // Searches the whole output and prints it on failure, so that the message holding the
        // password can be seen.
        EXPECT_EQ(run.out.find("s3cret"), std::string::npos) << run.out;
    }
}

}  // namespace
