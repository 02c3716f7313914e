// What the Secret Service vault tells the user: the reason each step and kind of error gives,
// and the sentences on what the keyring holds after a set or a clear that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/secret-service/reasons.h"

namespace {

using namespace secret_service;

// Both parts are at the greatest value of 64 bits, so no generation in the command's form can
// order after it.
constexpr const char* kTopGeneration = "18446744073709551615-ffffffffffffffff";

// The test for empty text has to come first, as back() on an empty string is undefined.
bool endsWithFullStop(const std::string& text) { return !text.empty() && text.back() == '.'; }

// The fault decides the sentence where it says more than the step: NoService reads the same for a
// search and a delete. With Fault::Other the step decides. The two bus steps keep sentences of
// their own even for NoService and TimedOut, so that a silent bus is not reported as a silent
// Secret Service.
TEST(SecretServiceReasons, EachStepAndKindOfErrorHasItsReason) {
    const struct {
        Step step;
        Fault fault;
        // Only the beginning of the reason is fixed here; the advice after it can change without
        // touching this table.
        const char* start;
    } cases[] = {
        {Step::Bus, Fault::Other, "no D-Bus session bus is reachable at DBUS_SESSION_BUS_ADDRESS"},
        {Step::Bus, Fault::NoService, "no D-Bus session bus is reachable"},
        {Step::RuntimeBus, Fault::Other,
         "no D-Bus session bus is reachable at $XDG_RUNTIME_DIR/bus"},
        // A bus that takes the connection and says nothing is the bus's silence.
        {Step::Bus, Fault::TimedOut,
         "the D-Bus session bus at DBUS_SESSION_BUS_ADDRESS took the connection and did not "
         "answer within 3 seconds;"},
        {Step::RuntimeBus, Fault::TimedOut,
         "the D-Bus session bus at $XDG_RUNTIME_DIR/bus took the connection and did not answer"},
        {Step::Store, Fault::TimedOut, "the Secret Service did not answer within 3 seconds;"},
        {Step::Store, Fault::Locked, "the keyring is locked, and this command cannot answer"},
        {Step::Search, Fault::Locked, "the keyring is locked"},
        {Step::Service, Fault::Other, "no Secret Service answers on the session bus"},
        {Step::Search, Fault::NoService, "no Secret Service answers on the session bus"},
        {Step::Delete, Fault::NoService, "no Secret Service answers on the session bus"},
        {Step::Service, Fault::AccessDenied, "the Secret Service refused access"},
        {Step::Delete, Fault::AccessDenied, "the Secret Service refused access"},
        {Step::Store, Fault::Other, "the Secret Service refused to store the default logon"},
        {Step::Session, Fault::SessionRefused,
         "the Secret Service refused to open an encrypted session for the password"},
        {Step::Store, Fault::SessionLost,
         "the Secret Service refused to store the default logon, as it could not find the "
         "encrypted session"},
        {Step::Delete, Fault::Other, "the Secret Service refused to remove a default logon"},
        {Step::Keyrings, Fault::Other, "the Secret Service could not list its keyrings"},
        {Step::Search, Fault::Other, "the Secret Service could not search the keyring"},
    };
    for (const auto& c : cases) {
        // The three details are no words, plain words, and words with a full stop of their own.
        // The last would give a doubled stop if it were put at the end of the sentence without
        // parentheses.
        for (const std::string detail : {"", "the service's words", "words that end so."}) {
            const std::string reason = describe(c.step, c.fault, detail, "3 seconds");
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix; find would accept the words anywhere.
            EXPECT_EQ(0u, reason.rfind(c.start, 0)) << reason;
            EXPECT_TRUE(endsWithFullStop(reason)) << reason;
            EXPECT_EQ(std::string::npos, reason.find("..")) << reason;
            // The service's own words are shown where they help; a time-out or a lock has none.
            const bool shown = reason.find("(" + detail + ")") != std::string::npos;
            // An empty detail has nothing to show, and for a time-out or a lock the detail is left
            // out even when the caller passes one.
            const bool wordsHelp =
                !detail.empty() && c.fault != Fault::TimedOut && c.fault != Fault::Locked;
            // Checked in both directions: words that help must appear whole in their parentheses,
            // and words that do not help must not appear in them.
            EXPECT_EQ(wordsHelp, shown) << reason;
            EXPECT_EQ(std::string::npos, reason.find("()")) << reason;
        }
    }
}

// Gathers the reasons that are built by functions of their own, with empty and filled arguments,
// as a missing address, name or detail is where the punctuation could go wrong.
TEST(SecretServiceReasons, EveryOtherReasonIsASentence) {
    const std::vector<std::string> reasons = {
        timeoutReason("1 second"),
        turnHeldReason("25 seconds"),
        turnHeldReason("25 seconds", 4242, true),
        turnHeldReason("25 seconds", 4242, false),
        turnRefusedReason("Connection is not allowed to own the service"),
        turnRefusedReason(""),
        noBusReason(""),
        noBusReason("/run/user/1000/bus"),
        busSilentReason(false, "unix:path=/tmp/bus", "25 seconds"),
        busSilentReason(true, "/run/user/1000/bus", "25 seconds"),
        busFailedReason(false, "unix:path=/tmp/bus", "Could not connect: Connection refused"),
        busFailedReason(true, "/run/user/1000/bus", ""),
        serviceGoneReason(":1.42"),
        serviceGoneReason(""),
        lockedReason(),
        lockedReason("Other"),
        lockedKeyringReason("Other"),
        sessionOnlyNotice(),
        noKeyringReason(),
        notRemovedReason("no such method"),
        notRemovedReason(""),
        notShownReason("gone"),
        noPasswordReason(),
        notUtf8Reason("user ID"),
        outrankedReason("SYS1", kTopGeneration),
        leftSentence(true, false, 0, 0),
        leftSentence(false, false, 0, 3),
        leftSentence(true, true, 1, 1),
        leftSentence(true, true, 2, 2),
        leftSentence(false, true, 2, 5),
    };
    for (const std::string& reason : reasons) {
        EXPECT_TRUE(endsWithFullStop(reason)) << reason;
        // An argument that ended in a full stop, or an empty one at the end of a sentence, would
        // show here as two stops in a row.
        EXPECT_EQ(std::string::npos, reason.find("..")) << reason;
    }
    // Searched for anywhere in the text, as the place of these words in the sentence is not part
    // of the check.
    EXPECT_NE(std::string::npos,
              lockedKeyringReason("Other").find("the keyring \"Other\" is locked"));
    // A name puts the keyring's label in quotes, and the clause on the prompt has to follow it
    // directly. The list above also has the form without a name.
    EXPECT_EQ(0u, lockedReason("Other").rfind("the keyring \"Other\" is locked, and this command "
                                              "cannot answer the prompt that unlocks it; ",
                                              0));
    // The turn's holder is named as what it is, and claimed to be nothing the bus did not tell.
    const struct {
        // A PID of 0 means that the holder's process is not known. The flag then counts for
        // nothing: the last two rows expect the same words with it set and clear.
        unsigned long pid;
        bool thisCommand;
        const char* start;
        // Words that would claim too much, or too little, for the row: "program" when the holder
        // is a run of this command, "run of" when it is some other program, and "PID" when there
        // is none to give.
        const char* absent;
    } holders[] = {
        {4242, true, "another run of orvlogon (PID 4242) holds the Secret Service", "program"},
        {4242, false,
         "another program (PID 4242) holds the name that the runs of this command "
         "take turns with (org.orvane.Security.DefaultLogon.Writer)",
         "run of"},
        {0, false, "another program (a run of this command, or any program that owns", "PID"},
        {0, true, "another program (a run of this command, or any program that owns", "PID"},
    };
    for (const auto& h : holders) {
        const std::string reason = turnHeldReason("25 seconds", h.pid, h.thisCommand);
        EXPECT_EQ(0u, reason.rfind(h.start, 0)) << reason;
        // In the second row "the runs of this command" is allowed, as "runs of" does not contain
        // "run of".
        EXPECT_EQ(std::string::npos, reason.find(h.absent)) << reason;
        EXPECT_NE(std::string::npos, reason.find("longer than 25 seconds")) << reason;
        // The user must learn that the keyring is as it was, whoever holds the turn.
        EXPECT_NE(std::string::npos, reason.find("nothing was changed")) << reason;
    }
    // The command that removes the item pastes into a shell as one command, whatever the name.
    const struct {
        const char* system;
        const char* pasted;
    } names[] = {
        {"SYS1", "system 'SYS1' generation"},
        {"TWO WORDS", "system 'TWO WORDS' generation"},
        {"IT'S", "system 'IT'\\''S' generation"},
        {"X$(PWN)X", "system 'X$(PWN)X' generation"},
        {"-LEADING", "system '-LEADING' generation"},
    };
    // In single quotes a shell takes $( and spaces as they are. Only a quote in the name needs
    // more: IT'S becomes 'IT'\''S', which closes the quotes, adds an escaped quote and opens them
    // again.
    for (const auto& n : names) {
        SCOPED_TRACE(n.system);
        const std::string reason = outrankedReason(n.system, kTopGeneration);
        // The two hyphens end the options by the usual convention of command lines, so that a name
        // with a leading hyphen is read as a value.
        EXPECT_NE(std::string::npos,
                  reason.find("(secret-tool clear -- xdg:schema org.orvane.Security.DefaultLogon "
                              "system "))
            << reason;
        // The check runs on to the word generation, so a name that spilled out of its quotes, or a
        // command that left the generation out, would fail it.
        EXPECT_NE(std::string::npos, reason.find(n.pasted)) << reason;
    }
    // With the first flag clear the sentence counts: 2 left of 5 found.
    EXPECT_EQ("2 of the 5 default logons found are left.", leftSentence(false, true, 2, 5));
    // With the first flag set the sentence is about one system, and with one item found and left
    // it gives no numbers.
    EXPECT_EQ("The system keeps its default logon.", leftSentence(true, true, 1, 1));
}

// A bus that cannot be reached, or takes the connection and says nothing, is the bus's fault,
// not a Secret Service's: the reason names where the run looked for it.
TEST(SecretServiceReasons, ABusThatFailsIsNamedWhereTheRunLookedForIt) {
    // The first argument of busSilentReason and busFailedReason says where the address came from:
    // false gives the words on DBUS_SESSION_BUS_ADDRESS, true those on $XDG_RUNTIME_DIR/bus. The
    // address itself stands in the text either way.
    const struct {
        std::string reason;
        const char* names;
    } cases[] = {
        {busSilentReason(false, "unix:path=/tmp/b", "3 seconds"),
         "the D-Bus session bus at unix:path=/tmp/b, which DBUS_SESSION_BUS_ADDRESS names, took "
         "the connection and did not answer within 3 seconds;"},
        {busSilentReason(true, "/run/user/7/bus", "3 seconds"),
         "at /run/user/7/bus, which is $XDG_RUNTIME_DIR/bus, took the connection"},
        {busFailedReason(false, "unix:path=/tmp/b", "Connection refused"),
         "no D-Bus session bus is reachable at unix:path=/tmp/b, which DBUS_SESSION_BUS_ADDRESS "
         "names (Connection refused);"},
        {busFailedReason(true, "/run/user/7/bus", ""),
         "no D-Bus session bus is reachable at /run/user/7/bus, which is $XDG_RUNTIME_DIR/bus;"},
        {noBusReason("/run/user/7/bus"),
         "(DBUS_SESSION_BUS_ADDRESS is not set, and /run/user/7/bus, which is "
         "$XDG_RUNTIME_DIR/bus, is no socket of this user's);"},
        {noBusReason(""),
         "(DBUS_SESSION_BUS_ADDRESS is not set, and XDG_RUNTIME_DIR, where the session's bus "
         "would be, is not set either);"},
    };
    for (const auto& c : cases) {
        // The fragments of some rows are from the middle of a sentence, so they are looked for
        // anywhere in the reason.
        EXPECT_NE(std::string::npos, c.reason.find(c.names)) << c.reason;
        // Until the bus answers, nothing is known about the service behind it, so the reason must
        // not mention it.
        EXPECT_EQ(std::string::npos, c.reason.find("the Secret Service")) << c.reason;
        EXPECT_TRUE(endsWithFullStop(c.reason)) << c.reason;
    }
    // A service that left the bus is said to have ended, by the name it had there.
    EXPECT_EQ(0u, serviceGoneReason(":1.42").rfind(
                      "the Secret Service (:1.42 on the session bus) ended during the run;", 0));
    // For ServiceGone the detail is not the service's words but the name it had on the bus, and
    // describe has to give the same text as serviceGoneReason does for that name.
    EXPECT_EQ(0u, describe(Step::Store, Fault::ServiceGone, ":1.42", "3 seconds")
                      .rfind(serviceGoneReason(":1.42"), 0));
}

// A refusal that names the run's session is the service saying it lost that session; one that
// names another session, or a path that only begins like it, is not.
TEST(SecretServiceReasons, TheServicesWordsNameAnObjectByItsWholePath) {
    // The path ends in a single digit so that session 31 begins with the whole of it; a plain
    // search for the text would take one for the other.
    const std::string session = "/org/freedesktop/secrets/session/3";
    const struct {
        const char* text;
        bool names;
    } cases[] = {
        {"Can't find session /org/freedesktop/secrets/session/3", true},
        {"Can't find session /org/freedesktop/secrets/session/3.", true},
        {"session /org/freedesktop/secrets/session/3 is gone, and so on", true},
        {"Can't find session /org/freedesktop/secrets/session/31", false},
        {"Can't find session /org/freedesktop/secrets/session/3_a", false},
        {"Can't find session /org/freedesktop/secrets/session/3/x", false},
        {"/org/freedesktop/secrets/session/31 and /org/freedesktop/secrets/session/3", true},
        {"Can't find session /org/freedesktop/secrets/session/4", false},
        {"", false},
    };
    // A match counts only if the path ends there. A digit, an underscore or a slash after it
    // continues the path and names another object, while a full stop, a space or the end of the
    // text does not. In the row with 31 before 3, the first match fails and the search has to go
    // on to the second.
    for (const auto& c : cases) EXPECT_EQ(c.names, namesObject(c.text, session)) << c.text;
    // An empty path is found in any text, so it has to be refused by a rule of its own.
    EXPECT_FALSE(namesObject("anything", ""));
}

// Follows a prompt from the decision to show it, through the way it ended, to the sentence the
// user reads. Each stage is checked by itself, and the last two also in a row.
TEST(SecretServiceReasons, APromptRunsWhereSomeoneCanAnswerAndEndsWithItsTrueReason) {
    const struct {
        bool locked, display;
        unsigned boundMs;
        bool run;
        unsigned waitMs;
        // Rows that leave this out are about a confirmation or an unlock, not about access to an
        // item.
        bool access = false;
    } plans[] = {
        {false, false, 25000, true, kHeadlessPromptMs},  // a confirmation: a few seconds
        {false, false, 3000, true, 1500},                // half the bound at most
        {false, true, 25000, true, 25000},
        {true, false, 25000, false, 0},  // a locked keyring without a display fails at once
        {true, true, 25000, true, 25000},
        // Whether this client may use an item: only a person answers, so only at a display.
        {false, false, 25000, false, 0, true},
        {false, true, 25000, true, 25000, true},
        {true, false, 25000, false, 0, true},
    };
    for (const auto& p : plans) {
        // Without a display a confirmation gets the smaller of half the bound and
        // kHeadlessPromptMs: a bound of 3000 gives 1500, while with 25000 the half would be 12500
        // and the constant applies. With a display the whole bound is used. A prompt that is not
        // run has a wait of 0.
        const PromptPlan plan = planPrompt(p.locked, p.display, p.boundMs, p.access);
        // The flags are printed as digits in the order locked, display, access, so 010 is an open
        // keyring at a display with no question of access. The first two rows both print 000 and
        // differ only in their bound.
        EXPECT_EQ(p.run, plan.run) << p.locked << p.display << p.access;
        EXPECT_EQ(p.waitMs, plan.waitMs) << p.locked << p.display << p.access;
    }
    // The question of access to an item of an open keyring never says the keyring is locked.
    for (const Fault fault :
         {Fault::AccessNotAsked, Fault::AccessUnanswered, Fault::AccessDismissed}) {
        const std::string reason = describe(Step::Search, fault, "", "25 seconds");
        // Someone told that the keyring is locked would try to unlock one that is already open,
        // and the question of access would still be there.
        EXPECT_EQ(std::string::npos, reason.find("locked")) << reason;
        EXPECT_NE(std::string::npos, reason.find("KeePassXC")) << reason;
        EXPECT_TRUE(endsWithFullStop(reason)) << reason;
    }
    // The last argument says that the prompt was about access to an item. It makes the same ending
    // a different fault from the one that a confirmation gives in the table below.
    EXPECT_EQ(Fault::AccessUnanswered, promptFault(PromptEnd::NoAnswer, false, true));
    EXPECT_EQ(Fault::AccessDismissed, promptFault(PromptEnd::Dismissed, false, true));
    // The lock goes before access: with both flags set, the prompt that was dismissed counts as
    // the one that unlocks the keyring.
    EXPECT_EQ(Fault::UnlockDismissed, promptFault(PromptEnd::Dismissed, true, true));
    // A prompt that could not be shown asked nothing, so its fault is the same whatever it was
    // meant to ask.
    EXPECT_EQ(Fault::PromptFailed, promptFault(PromptEnd::Failed, false, true));
    const struct {
        PromptEnd end;
        bool locked;
        Fault fault;
        const char* start;
    } ends[] = {
        {PromptEnd::NoAnswer, false, Fault::NotConfirmed,
         "the Secret Service wants a confirmation"},
        {PromptEnd::Dismissed, false, Fault::Dismissed,
         "the Secret Service asked for a confirmation, and it was dismissed"},
        {PromptEnd::NoAnswer, true, Fault::UnlockUnanswered,
         "the keyring is locked, and nobody answered"},
        {PromptEnd::Dismissed, true, Fault::UnlockDismissed,
         "the keyring is locked, and the prompt that unlocks it was dismissed"},
        {PromptEnd::Failed, false, Fault::PromptFailed,
         "the Secret Service could not show the prompt"},
        {PromptEnd::Failed, true, Fault::PromptFailed,
         "the Secret Service could not show the prompt"},
    };
    for (const auto& e : ends) {
        // The access argument is left out here, so these rows cover the prompts for a confirmation
        // and for an unlock.
        EXPECT_EQ(e.fault, promptFault(e.end, e.locked));
        // Uses the expected fault of the row, not the result above, so that a wrong mapping and a
        // wrong sentence show up as separate failures.
        const std::string reason = describe(Step::Store, e.fault, "", "25 seconds");
        EXPECT_EQ(0u, reason.rfind(e.start, 0)) << reason;
        EXPECT_TRUE(endsWithFullStop(reason)) << reason;
        // "Locked" only where the keyring is.
        EXPECT_EQ(e.locked && e.end != PromptEnd::Failed,
                  reason.find("locked") != std::string::npos)
            << reason;
    }
}

// Takes the user as well, since the sentences below name the items by their users. An empty user
// stands for an item that has no user ID.
ItemInfo item(const std::string& path, const std::string& user, const std::string& generation) {
    ItemInfo info;
    info.path = path;
    info.user = user;
    info.generation = generation;
    return info;
}

// The new item is told from the others by the run's generation, not by its user or its place in
// the list. What was held before changes the wording when nothing is left: "still has no" if there
// was nothing before, "now has no" if there was.
TEST(SecretServiceReasons, TheHeldSentenceSaysWhatTheKeyringHoldsAfterAFailedSet) {
    // The time ends in 2, one above the old item's, so the new item outranks it.
    const std::string generation = "01798588800000000002-0000000000000000";
    const ItemInfo old = item("/1", "OLD", "01798588800000000001-0000000000000000");
    // The text "abc" is not a generation in the command's form, so this item ranks below those
    // that have one. With only this item and the old one left, the programs read the one of the
    // user OLD.
    const ItemInfo other = item("/3", "", "abc");
    const ItemInfo mine = item("/2", "NEW", generation);
    // Outranks the new item, for the row in which the set's own item is there and is still not the
    // one that is read.
    const ItemInfo top = item("/9", "TOP", "18446744073709551615-ffffffffffffffff");
    const struct {
        ItemInfos now, before;
        const char* sentence;
    } cases[] = {
        {{}, {}, "The system still has no default logon."},
        {{}, {old}, "The system now has no default logon."},
        {{old}, {old}, "The system keeps its default logon of the user OLD."},
        {{other}, {other}, "The system keeps its default logon without a user ID."},
        {{mine},
         {old},
         "For this system the keyring now holds 1 default logon: the new one of the user NEW."},
        // Of several, the sentence says which one the suite's programs read.
        {{old, mine},
         {old},
         "For this system the keyring now holds 2 default logons: one of the user OLD and the new "
         "one of the user NEW. The suite's programs read the new one."},
        {{old, other, mine},
         {old, other},
         "For this system the keyring now holds 3 default logons: one of the user OLD, one "
         "without a user ID and the new one of the user NEW. The suite's programs read the new "
         "one."},
        {{old, other},
         {old, other},
         "For this system the keyring now holds 2 default logons: one of the user OLD and one "
         "without a user ID. The suite's programs read the one of the user OLD."},
        {{top, mine},
         {top},
         "For this system the keyring now holds 2 default logons: one of the user TOP and the new "
         "one of the user NEW. The suite's programs read the one of the user TOP."},
    };
    // The whole sentence is compared, as the joining of the list is part of what is tested: "and"
    // before the last item, commas only from three items on, and the items in the order of the
    // list.
    for (const auto& c : cases) EXPECT_EQ(c.sentence, heldSentence(c.now, generation, c.before));
}

// Used where the run could not read the keyring again, so the sentences may state only what the
// run did itself and what it saw before.
TEST(SecretServiceReasons, TheUncertainSentenceSaysWhatTheRunKnows) {
    // The last argument says that the new item was removed again. The item from before is then not
    // listed, though it is passed in, as nothing shows that it is still there.
    EXPECT_EQ(
        "The new default logon was taken back; what else the keyring holds for this system could "
        "not be found out.",
        uncertainSentence({item("/1", "OLD", "g1")}, "NEW", true));
    // With nothing held before, the sentence ends after the new item and has no part that begins
    // with "beside".
    EXPECT_EQ(
        "What the keyring now holds for this system could not be found out: the new default logon "
        "of the user NEW may be stored.",
        uncertainSentence({}, "NEW", false));
    // The items from before are listed in their order, in parentheses, and an empty user reads
    // "without a user ID" for the new item and the old ones alike.
    EXPECT_EQ(
        "What the keyring now holds for this system could not be found out: the new default logon "
        "without a user ID may be stored beside what it held before (the logon of the user A, the "
        "logon without a user ID).",
        uncertainSentence({item("/1", "A", "g1"), item("/2", "", "g2")}, "", false));
}

// The item that no set can pass is named by its generation, and nothing says who wrote it: any
// program can store one, this command too. An outside item with an empty generation is no "new
// one", as no set wrote anything.
TEST(SecretServiceReasons, ASetThatNoGenerationCanWinSaysWhichItemStandsInItsWay) {
    // The second item has an empty generation, the same value generationAfter gives when no set
    // can win. It must not be taken for the item of this run.
    const ItemInfos held = {item("/a", "OLD", kTopGeneration), item("/b", "OTHER", "")};
    const std::string unpassable = unpassableReason("SYS1", held);
    // Three parts are joined: why no set can win, the command that clears the way, and what the
    // keyring holds. The command gives the generation as well as the system, because the system
    // alone would match its other default logons too, here the one of the user OTHER.
    EXPECT_EQ(
        "the item with the generation 18446744073709551615-ffffffffffffffff orders after every "
        "item this command can write, so that no new default logon can be kept for the system; "
        "remove that item (secret-tool clear -- xdg:schema org.orvane.Security.DefaultLogon "
        "system 'SYS1' generation '18446744073709551615-ffffffffffffffff') and set the default "
        "logon again. For this system the keyring now holds 2 default logons: one of the user "
        "OLD and one of the user OTHER. The suite's programs read the one of the user OLD.",
        unpassable);
}

}  // namespace
