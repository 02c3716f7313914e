// The Secret Service vault's set, clear and clear all, run against a scripted service in memory
// (scripted_secret_service.h), with what other runs and programs do between the command's calls,
// and checked against the rule the README states: a set that reports success leaves the system
// one whole logon, its own or that of a set that won over it; a set that fails takes its item
// back or says what the keyring holds; a clear reports success only when none of the items it
// found is left; every change is made in the run's turn, between the marks of its change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "scripted_secret_service.h"
#include "vault/bound.h"
#include "vault/clear_all_reason.h"
#include "vault/secret-service/flows.h"
#include "vault/sentence.h"

namespace {

using scripted::Answer;
using scripted::Call;
using scripted::Event;
using scripted::Item;
using scripted::kLogin;
using scripted::kSecond;
using scripted::Paths;
using scripted::Prompt;
using scripted::Service;
using scripted::World;
using secret_service::accessDeniedReason;
using secret_service::describe;
using secret_service::Fault;
using secret_service::ItemInfos;
using secret_service::lockedKeyringReason;
using secret_service::lockedReason;
using secret_service::noKeyringReason;
using secret_service::notRemovedReason;
using secret_service::outrankedReason;
using secret_service::rewriteUnknownSentence;
using secret_service::Step;
using secret_service::timeoutReason;
using secret_service::turnHeldReason;

// 2026-12-30 in nanoseconds: the clock of every run here.
constexpr std::uint64_t kToday = 1798588800000000000ULL;
// The system that runSet sets and that expectTheRule judges. Items of another system, such as
// SYS2, are left out of its check for whole logons, so a case about them has to state their end in
// its own row.
const std::string kSystem = "SYS1";
// Which world a set starts from decides its path: with an item of this user in place it is
// rewritten where it is, with an item of another user a new one is written and the old one
// removed.
const std::string kUser = "ALICE";
const std::string kPassword = "new-pw";

// A generation of the command's form, `n` nanoseconds before today.
std::string before(std::uint64_t n) { return secret_service::generationAfter({}, kToday - n, n); }
// The generation of the run under test, and of a run that starts after it.
std::string ofThisRun(const ItemInfos& items) {
    // Handed to setLogon as a callback, because the generation depends on the items that the run's
    // own search finds. The clock and the random part are fixed, so the order against before() and
    // later() is the same at every test run.
    return secret_service::generationAfter(items, kToday, 0xa11ce);
}
// One millisecond (1,000,000 ns) after the clock of the run under test. That puts it above the
// run's generation where the run starts from before() items, but not where it had to pass an item
// at the top of the range; laterAtTheTop() serves there.
std::string later() { return secret_service::generationAfter({}, kToday + 1000000, 0xca701); }

// Both the expected reasons and those of the flows carry this text, so the tables below name no
// time of their own and stay right when the bound changes.
const std::string bound = vaultBoundText();

// What is in the service before the run.
World none() { return World{}; }
// The run's own user, 50 ns before the run. The item is items[0] and its keyring keyrings[0]; the
// tests below reach in by these positions to lock them.
World aliceBefore() {
    World world;
    world.add(kLogin, kSystem, "ALICE", before(50), "old-pw");
    return world;
}
// Another user than the run's, so a set cannot rewrite the item in place: it writes a new one,
// searches again and removes this one, which gives the scripts a Write, a second SearchItems and a
// Remove to act on.
World bobBefore() {
    World world;
    world.add(kLogin, kSystem, "BOB", before(50), "bob-pw");
    return world;
}

// What other runs and programs do.
void removeEveryItemOfTheSystem(World& world) {
    // The loop walks a copy, since world.remove() takes elements out of world.items, which would
    // leave a loop over that vector itself with invalid iterators. Removing through remove() also
    // raises removedByOthers, which expectTheRule reads to excuse a set that left nothing.
    for (const Item& item : std::vector<Item>(world.items))
        if (item.system == kSystem) world.remove(item.path);
}
void removeBob(World& world) {
    // Picks by user and not by system, unlike the function above. It walks a copy for the same
    // reason.
    for (const Item& item : std::vector<Item>(world.items))
        if (item.user == "BOB") world.remove(item.path);
}
// Her generation is above this run's in the worlds it is used with, so a set that sees her item
// must give way to it and still report success. In a clear she stands for an item that arrived
// after the search, which the clear may leave.
void laterSetByCarol(World& world) { world.add(kLogin, kSystem, "CAROL", later(), "carol-pw"); }
// Runs that meet at the greatest time: each found the same item there, and drew another random
// part. One writes just before this run's write, with a random part below this run's; the other
// just after it, with a random part above.
const std::string kTopGeneration = "18446744073709551615-ffffffffffffffff";
// Gives the generation that a run would draw after finding EVE's item at the greatest time. It
// builds a world of its own for that and does not look at the caller's, so it fits worlds that
// hold this same item, as topMiddle does.
std::string atTheTop(std::uint64_t unique) {
    World world;
    world.add(kLogin, kSystem, "EVE", "18446744073709551615-8000000000000000", "eve-pw");
    // The flows see an item as path, user, generation and lock, without its secret or keyring. The
    // order of the four values must follow the fields of ItemInfos' elements; expectTheRule builds
    // its list in the same way.
    ItemInfos items;
    for (const Item& item : world.items)
        items.push_back({item.path, item.user, item.generation, item.locked});
    // The clock passed in is far below the time of EVE's item, so the result is decided by that
    // item and by `unique`, not by kToday.
    return secret_service::generationAfter(items, kToday, unique);
}
// The random parts are chosen around that of the run under test: 0x1 is below 0xa11ce, so BOB
// loses to the run, while 0xffffffffff in laterAtTheTop() is above it, so CAROL wins. Changing the
// value in ofThisRun() must keep it between the two.
void meetAtTheTop(World& world) { world.add(kLogin, kSystem, "BOB", atTheTop(0x1), "bob-pw"); }
void laterAtTheTop(World& world) {
    world.add(kLogin, kSystem, "CAROL", atTheTop(0xffffffffff), "carol-pw");
}
// Shares the keyring with the system under test but not the system, so neither a set nor a clear
// of SYS1 may touch it or count it.
void anotherSystemSet(World& world) { world.add(kLogin, "SYS2", "DAVE", later(), "dave-pw"); }
// The first keyring is Login in every world here, since World starts with it and the tests append
// the others. It goes on showing its items, so a run can still tell that they are there;
// lockTheDatabase() takes that away too.
void lockTheKeyring(World& world) { world.keyrings[0].locked = true; }
// The service crashes, or is killed.
void endTheService(World& world) { world.gone = true; }
// A set by another run that began before this one, whose item KeePassXC keeps from this client.
void lockedEarlierSetByBob(World& world) {
    // 10 ns before the run: newer than the items of the worlds above, yet still below this run's
    // generation, so the order keeps the run's own item and BOB's is the one to remove.
    world.add(kLogin, kSystem, "BOB", before(10), "bob-pw");
    // Relies on add() appending its item. The keyring itself stays open, so this is the lock of a
    // single item, which an Unlock call with the `access` prompt lifts.
    world.items.back().locked = true;
}
// A locked KeePassXC database shows no items.
void lockTheDatabase(World& world) {
    // With the items hidden as well, a run that is cut off after this cannot find out what is
    // left, and its reason has to say so. After lockTheKeyring() a clear can still say that the
    // logon is kept.
    world.keyrings[0].locked = true;
    world.keyrings[0].showsItems = false;
}

// What a test may still ask once the run is over. The service and its world live inside runSet and
// runClear, so everything is copied out of them before they go.
struct Outcome {
    // The starting value lets an Outcome be made before the run; both runners overwrite it with
    // what the flow returned.
    StoreResult result = StoreResult::success();
    // The form depends on the runner: runSet fills in "USER:SECRET" for the one system, as in
    // "ALICE:new-pw", while runClear fills in "SYSTEM:USER" for every item of the command, as in
    // "SYS2:DAVE".
    std::vector<std::string> left;
    std::vector<std::string> trace;
    // One element for each Unlock call, holding the paths it asked for, so that the size tells how
    // many prompts for items a run could raise.
    std::vector<Paths> unlocks;
    // A search went out while every keyring was locked.
    bool searchedAllLocked = false;
};

// The checks that hold for every run, whatever happened beside it.
// `set` for a set, else the clear of `cleared` (null: of every system).
void expectTheRule(const char* what, const World& start, const World& end, const Service& service,
                   const StoreResult& result, bool set, const std::string* cleared) {
    // Adds the name of the case to each failure reported below. The sweeps need it, as they make
    // no checks of their own.
    SCOPED_TRACE(what);
    EXPECT_EQ(0, service.outOfTurn()) << "a change made outside the run's turn";
    EXPECT_EQ(0, service.outOfChange()) << "a change made outside the marks of the change";
    // Checked after failures too: a flow has to give up its turn and end its change on every way
    // out, even when the service answered nothing or ended in the middle.
    EXPECT_FALSE(service.holdsTurn()) << "the turn was not given up";
    EXPECT_FALSE(service.inChange()) << "the change was not marked as ended";
    // Only a failure must have a reason. The opposite is not checked, because a success may carry
    // a notice in reason(), as a logon kept in the session keyring does.
    if (!result.ok()) {
        EXPECT_FALSE(result.reason().empty());
    }
    // An Unlock call asks for the command's own items only, each once: never for an item of
    // another schema that a search by the system found.
    for (const Paths& asked : service.unlocks()) {
        EXPECT_FALSE(asked.empty()) << "an Unlock call for no item";
        for (const std::string& path : asked) {
            // The path comes from the same list, so the count is at least 1; 2 would mean that the
            // call names the item twice.
            EXPECT_EQ(1, std::count(asked.begin(), asked.end(), path)) << path;
            // Both states are searched because an item asked for may be gone by the end, and is
            // then found in `start`, or may have been added by the script, and is then found in
            // `end`.
            for (const World* world : {&start, &end})
                for (const Item& item : world->items) {
                    if (item.path == path) {
                        EXPECT_TRUE(item.ours) << "asked to unlock another program's item";
                    }
                }
        }
    }
    // The prompt that asks for an item of an open keyring does not say the keyring is locked.
    const bool keyringLocked = std::any_of(end.keyrings.begin(), end.keyrings.end(),
                                           [](const scripted::Keyring& k) { return k.locked; });
    // Judged by the state at the end, so a keyring that the script locked on the way makes the
    // wording right and switches the check off. It applies where an Unlock call went out and no
    // keyring is locked: there the item was locked, not its keyring.
    if (!result.ok() && !keyringLocked && !service.unlocks().empty()) {
        EXPECT_EQ(std::string::npos, result.reason().find("keyring is locked")) << result.reason();
    }
    // The loop does two things at once: it checks every logon of the system and gathers the items
    // from which keptItem picks further down. Items of another program take no part in either.
    ItemInfos left;
    for (const Item& item : end.items) {
        if (!item.ours || item.system != kSystem) continue;
        const std::string logon = item.user + ":" + item.secret;
        // Catches a half-made item. After a write that stored no secret the logon reads "ALICE:",
        // which is not among those written whole. The list keeps logons that were replaced or
        // removed since, so an old one left in place passes.
        EXPECT_NE(end.whole.end(), std::find(end.whole.begin(), end.whole.end(), logon))
            << "a logon that nobody wrote whole: " << logon;
        left.push_back({item.path, item.user, item.generation, item.locked});
    }
    // The generations, not the paths, of what this run wrote. There may be more than one, because
    // a write can be sent a second time.
    const auto& mine = service.written();
    if (set && !result.ok()) {
        // A set that failed took its new item back, or says that it is there.
        for (const Item& item : end.items) {
            // Two conditions make an item a new one of this run: its generation is one the run
            // wrote, and its path was not there at the start. An item rewritten in place meets the
            // first but not the second, and is left out, since there is no new item that could be
            // taken back.
            const bool wroteIt =
                std::find(mine.begin(), mine.end(), item.generation) != mine.end() &&
                std::none_of(start.items.begin(), start.items.end(),
                             [&](const Item& old) { return old.path == item.path; });
            if (wroteIt) {
                // Either of two wordings will do: "the new one", from the sentence that lists what
                // the keyring holds, or "may be stored", from the one that says this could not be
                // found out. A change of those sentences in the flows must keep these words or
                // change them here.
                EXPECT_TRUE(result.reason().find("the new one") != std::string::npos ||
                            result.reason().find("may be stored") != std::string::npos)
                    << "a failed set left its item unsaid: " << result.reason();
            }
        }
    }
    if (set && result.ok()) {
        // Asks the same order that the flows use which of the system's items counts, so the test
        // does not repeat the rule by which the greatest is chosen.
        const secret_service::ItemInfo* kept = secret_service::keptItem(left);
        // A program that removed the system's items beside the set was a clear among the runs.
        if (kept == nullptr && end.removedByOthers > 0) return;
        // A fatal check, since `kept` is dereferenced below. It leaves this function only; the
        // test that called it goes on to its next case.
        ASSERT_NE(nullptr, kept) << "a set that succeeded left no logon";
        // Told by the generation, so it holds both for a new item and for one rewritten in place.
        const bool ours = std::find(mine.begin(), mine.end(), kept->generation) != mine.end();
        const bool startedThere =
            std::any_of(start.items.begin(), start.items.end(),
                        [&](const Item& item) { return item.path == kept->path; });
        // Two ends are right: the system keeps this run's item, or one that was not there at the
        // start and orders above what the run wrote last. For example CAROL's from later() passes,
        // while BOB's from before(50) fails on both counts. The second half reads mine.back(), so
        // it presumes that a set which succeeded has written.
        EXPECT_TRUE(ours || (!startedThere && kept->generation > mine.back()))
            << "the system keeps " << kept->user << ", neither this run's nor a later set's";
        for (const Item& item : end.items) {
            // The generation alone proves who wrote the item, not that the secret arrived, so the
            // password is compared as well.
            if (ours && item.path == kept->path) {
                EXPECT_EQ(kPassword, item.secret);
            }
        }
    }
    if (!set && result.ok()) {
        // Walks the items of the start, not those of the end: a logon that another run set after
        // the clear had searched may stay, and the clear still succeeded.
        for (const Item& item : start.items) {
            // With `cleared` null no system is passed over. Another program's item is skipped in
            // either case, since a clear has to leave it alone.
            if (!item.ours || (cleared != nullptr && item.system != *cleared)) continue;
            // Compared by path, so a new item for the same system and user does not count as the
            // old one left behind.
            EXPECT_EQ(end.items.end(),
                      std::find_if(end.items.begin(), end.items.end(),
                                   [&](const Item& now) { return now.path == item.path; }))
                << "a clear that succeeded left " << item.user;
        }
    }
}

// Takes the world by value: the run and its script change the copy, and the caller can start
// several runs from the same world. The sweeps drop the Outcome and rely on the checks made in
// here.
Outcome runSet(const char* what, World world, const std::vector<Event>& script) {
    // Copied before the service is made, because the service works on `world` through a reference
    // and changes it. expectTheRule needs both states to tell what the run added or left.
    const World start = world;
    Service service(world, script);
    Outcome outcome;
    outcome.result = secret_service::setLogon(service, kSystem, kUser, kPassword, ofThisRun);
    outcome.left = world.logonsOf(kSystem);
    outcome.trace = service.trace();
    outcome.unlocks = service.unlocks();
    outcome.searchedAllLocked = service.searchedAllLocked();
    // Runs for every set that goes through here, so a row of a table needs to state just its own
    // end. `true` selects the checks for a set, and `cleared` has no meaning then.
    expectTheRule(what, start, world, service, outcome.result, true, nullptr);
    return outcome;
}

// The counterpart of runSet for clears; a null `system` clears every system and is passed on as it
// is, to the flow and to the rule.
Outcome runClear(const char* what, World world, const std::vector<Event>& script,
                 const std::string* system) {
    const World start = world;
    Service service(world, script);
    Outcome outcome;
    outcome.result = secret_service::clearLogons(service, system);
    // Lists all systems, so a row can show that the logons of the others stayed. Another program's
    // items are left out, which is why a clear can expect an empty list although such an item is
    // still there.
    for (const Item& item : world.items)
        if (item.ours) outcome.left.push_back(item.system + ":" + item.user);
    outcome.trace = service.trace();
    outcome.unlocks = service.unlocks();
    outcome.searchedAllLocked = service.searchedAllLocked();
    expectTheRule(what, start, world, service, outcome.result, false, system);
    return outcome;
}

using Logons = std::vector<std::string>;
// The end of a set that succeeded and of one that changed nothing, for worlds that began with
// ALICE's or BOB's old logon. Both say that no second logon is left beside it.
const Logons kAliceNew = {"ALICE:new-pw"};
const Logons kBobKept = {"BOB:bob-pw"};

// One interleaving: what the service holds and does, and how the run must end.
struct Case {
    // Names the row in every failure message; the rows have no number, so it should tell them
    // apart.
    const char* what;
    World world;
    // Empty for a run with nothing beside it, where the world's own settings decide the end.
    std::vector<Event> script;
    bool ok;
    // The whole reason, compared word for word, including the sentence on what the system keeps.
    // Empty for a success without a notice.
    std::string reason;
    // Compared in order, as the service lists the items: an item that was there before comes ahead
    // of the new one, as in BOB before ALICE. The form is that of Outcome::left for the runner in
    // use.
    Logons left;
};

// Checks what is particular to one row, after the runner has checked the common rule. The reason
// is compared on success too, so a notice that nobody expects makes the row fail.
void expectTheEnd(const Case& c, const Outcome& outcome) {
    EXPECT_EQ(c.ok, outcome.result.ok()) << c.what << ": " << outcome.result.reason();
    EXPECT_EQ(c.reason, outcome.result.reason()) << c.what;
    EXPECT_EQ(c.left, outcome.left) << c.what;
}

// The worlds come first, each a copy of a simpler one with a setting or two changed, then the
// reasons that several rows share, then the table. A row whose trouble lies in how the service
// behaves sets it in the world; one whose trouble comes at a certain moment uses the script.
TEST(SecretServiceSetFlow, EachInterleavingEndsAsTheRuleSays) {
    // Login is the only keyring here, so with it locked no keyring is open, and the run has to
    // deal with that before it can search.
    World locked = bobBefore();
    locked.keyrings[0].locked = true;
    locked.schemaHidesLocked = false;
    // The item is locked while its keyring is open. `access` keeps its default, NotRun, so this
    // world stands for a run without a display; the worlds copied from it differ in how that
    // prompt ends.
    World lockedItem = bobBefore();
    lockedItem.items[0].locked = true;
    World allowed = lockedItem;
    allowed.access = Prompt::Completes;
    // The locked item belongs to the run's own user, so once access is allowed the set can go on
    // to rewrite it in place instead of writing a new one.
    World allowedSame = aliceBefore();
    allowedSame.items[0].locked = true;
    allowedSame.access = Prompt::Completes;
    // Both prompts meet here: access is allowed, but the service would ask again before it
    // replaces, which a set declines. It must then fall back to a new item and remove the old one.
    World allowedAsking = allowedSame;
    allowedAsking.asksToReplace = true;
    World accessDismissed = lockedItem;
    accessDismissed.access = Prompt::Dismissed;
    World accessUnanswered = lockedItem;
    accessUnanswered.access = Prompt::NoAnswer;
    World accessRefused = lockedItem;
    accessRefused.access = Prompt::Refused;
    // Empty at the start, so `access` matters just for the locked item that the script adds before
    // the second search.
    World allowedNone = none();
    allowedNone.access = Prompt::Completes;
    // The system's item lies in the open Login and new items go to the locked Second. The search
    // therefore succeeds and the lock is met at the write, so that BOB's item must still be there
    // at the end.
    World lockedDefault = bobBefore();
    lockedDefault.keyrings.push_back({kSecond, "Second", true, true});
    lockedDefault.defaultKeyring = kSecond;
    // With Second and Third both locked the run cannot tell which one stopped the write, so the
    // expected reason has no label: lockedReason() in place of lockedReason("Second").
    World twoLocked = lockedDefault;
    twoLocked.keyrings.push_back({scripted::kLogin + "-third", "Third", true, true});
    World unlockCompletes = lockedDefault;
    unlockCompletes.unlock = Prompt::Completes;
    World unlockDismissed = lockedDefault;
    unlockDismissed.unlock = Prompt::Dismissed;
    World unlockUnanswered = lockedDefault;
    unlockUnanswered.unlock = Prompt::NoAnswer;
    // Nothing is locked here; the prompt is the one a service shows to confirm a write. Dismissed
    // and unanswered end with different faults, though neither may store anything.
    World confirmDismissed = bobBefore();
    confirmDismissed.confirm = Prompt::Dismissed;
    World confirmUnanswered = bobBefore();
    confirmUnanswered.confirm = Prompt::NoAnswer;
    // An empty path means that the default alias names no collection, so there is nowhere to put a
    // new item, although Login is open.
    World noDefault = bobBefore();
    noDefault.defaultKeyring.clear();
    // The holder gives up the turn within the bound, so the set waits and succeeds. In turnKept
    // the flag stays false, and the set must fail without having changed anything.
    World turnReleased = bobBefore();
    turnReleased.turnHeld = true;
    turnReleased.turnReleasedInTime = true;
    World turnKept = bobBefore();
    turnKept.turnHeld = true;
    World askingService = aliceBefore();
    askingService.asksToReplace = true;
    // Such a service makes a second item where the set asked for a rewrite, so the set must notice
    // the old one and remove it, or the system would be left with two logons.
    World notReplacing = aliceBefore();
    notReplacing.replaces = false;
    // The item to rewrite lies in a keyring that is not the default one. When the script takes
    // Second away, the new item can still go to Login, which the default alias names.
    World inSecond = none();
    inSecond.keyrings.push_back({kSecond, "Second", false, true});
    inSecond.add(kSecond, kSystem, "ALICE", before(50), "old-pw");
    World foreign = none();
    // At the top of the range, which no generation of the command's passes.
    foreign.add(kLogin, kSystem, "EVE", kTopGeneration, "eve-pw");
    // At the greatest time, where only the random part can grow.
    World topMiddle = none();
    // The time cannot grow any further, but the random part can: above 8000000000000000 there is
    // room up to ffffffffffffffff, so a set still passes this item.
    topMiddle.add(kLogin, kSystem, "EVE", "18446744073709551615-8000000000000000", "eve-pw");
    World topBottom = none();
    // The other end of the same range: every random part but zero is above this one.
    topBottom.add(kLogin, kSystem, "EVE", "18446744073709551615-0000000000000000", "eve-pw");
    // One below the greatest time, so there is one greater time left to move to:
    // 18446744073709551615.
    World farAhead = none();
    farAhead.add(kLogin, kSystem, "EVE", "18446744073709551614-0123456789abcdef", "eve-pw");
    // The service answers "no such method" for an item that is gone, the same answer as from one
    // that cannot remove at all. The set has to look again to tell the two apart; cannotRemove
    // below is the other half of the pair.
    World goneUnconfirmed = bobBefore();
    goneUnconfirmed.goneRemovalUnconfirmed = true;
    World cannotRemove = bobBefore();
    cannotRemove.cannotRemove = true;
    // The service ends while a prompt is shown: here at the search, before anything was written,
    // and in unlockVanishes at the write. The expected reasons differ accordingly.
    World accessVanishes = lockedItem;
    accessVanishes.access = Prompt::Vanishes;
    World unlockVanishes = lockedDefault;
    unlockVanishes.unlock = Prompt::Vanishes;

    // Starts with a space because it is appended to the reason for the failure. It belongs to rows
    // where the set could look again afterwards and found the old logon alone.
    const std::string keepsBob = " The system keeps its default logon of the user BOB.";
    // Says nothing of what the keyring holds, since the run had not begun to write. Once a write
    // was sent and the service is gone, goneWriting has to name both the logon that may be stored
    // and the one that was there before.
    const std::string gone =
        describe(Step::Search, Fault::ServiceGone, scripted::kServiceName, bound);
    const std::string goneWriting =
        describe(Step::Store, Fault::ServiceGone, scripted::kServiceName, bound) +
        " What the keyring now holds for this system could not be found out: the new default "
        "logon of the user ALICE may be stored beside what it held before (the logon of the user "
        "BOB).";
    // The detail "refused" goes with a refusal that a script orders through Answer. Faults that
    // come from a prompt in the world have an empty detail, so the third argument of describe()
    // follows from which of the two a row uses.
    const std::string sessionRefused =
        describe(Step::Session, Fault::SessionRefused, "refused", bound);
    const std::string sessionLost = describe(Step::Store, Fault::SessionLost, "refused", bound);
    // An event reads call, which one of its kind, number over all calls (0 for unused), act,
    // answer, fault. So {Call::SearchItems, 2, 0, laterSetByCarol} adds CAROL's item just before
    // the second search, which follows the write when a user is changed, and that search is then
    // answered as usual. Left out, the answer is AsService and the fault Other, which is why a
    // plain Refuse is expected as Fault::Other.
    const Case cases[] = {
        {"a first set", none(), {}, true, "", kAliceNew},
        {"the same user again, in place", aliceBefore(), {}, true, "", kAliceNew},
        {"a change of user", bobBefore(), {}, true, "", kAliceNew},
        {"the turn given up in time by its holder", turnReleased, {}, true, "", kAliceNew},
        {"the turn kept by its holder", turnKept, {}, false, turnHeldReason(bound), kBobKept},
        {"a locked item of the system, no display to ask at",
         lockedItem,
         {},
         false,
         describe(Step::Search, Fault::AccessNotAsked, "", bound),
         kBobKept},
        {"a locked item of the system, allowed at the prompt", allowed, {}, true, "", kAliceNew},
        {"the same user's locked item, allowed: rewritten in place",
         allowedSame,
         {},
         true,
         "",
         kAliceNew},
        {"the same user's locked item, allowed, at a service that asks to replace: a new item",
         allowedAsking,
         {},
         true,
         "",
         kAliceNew},
        {"a locked item of the system, the access dismissed",
         accessDismissed,
         {},
         false,
         describe(Step::Search, Fault::AccessDismissed, "", bound),
         kBobKept},
        {"a locked item of the system, the access unanswered",
         accessUnanswered,
         {},
         false,
         describe(Step::Search, Fault::AccessUnanswered, "", bound),
         kBobKept},
        {"a locked item of the system, the access denied",
         accessRefused,
         {},
         false,
         accessDeniedReason(),
         kBobKept},
        {"an overlapping run's item, locked for this one, allowed before its removal",
         allowedNone,
         {{Call::SearchItems, 2, 0, lockedEarlierSetByBob}},
         true,
         "",
         kAliceNew},
        // The new item is the one the order keeps, and the other run removes its own for it.
        {"an overlapping run's item, locked for this one, no display: said",
         none(),
         {{Call::SearchItems, 2, 0, lockedEarlierSetByBob}},
         false,
         describe(Step::Search, Fault::AccessNotAsked, "", bound) +
             " For this system the keyring now holds 2 default logons: the new one of the user "
             "ALICE and one of the user BOB. The suite's programs read the new one.",
         {"ALICE:new-pw", "BOB:bob-pw"}},
        {"the item's keyring is locked", locked, {}, false, lockedReason("Login"), kBobKept},
        {"the default keyring unlocked by its prompt", unlockCompletes, {}, true, "", kAliceNew},
        {"the default keyring locked, no prompt at a display: named",
         lockedDefault,
         {},
         false,
         lockedReason("Second"),
         kBobKept},
        {"the default keyring locked beside another locked one: which one is not claimed",
         twoLocked,
         {},
         false,
         lockedReason(),
         kBobKept},
        {"the unlock prompt dismissed",
         unlockDismissed,
         {},
         false,
         describe(Step::Store, Fault::UnlockDismissed, "", bound),
         kBobKept},
        {"the unlock prompt unanswered",
         unlockUnanswered,
         {},
         false,
         describe(Step::Store, Fault::UnlockUnanswered, "", bound),
         kBobKept},
        {"a confirmation dismissed",
         confirmDismissed,
         {},
         false,
         describe(Step::Store, Fault::Dismissed, "", bound),
         kBobKept},
        {"a confirmation unanswered, not asked again",
         confirmUnanswered,
         {},
         false,
         describe(Step::Store, Fault::NotConfirmed, "", bound),
         kBobKept},
        {"no default keyring", noDefault, {}, false, noKeyringReason(), kBobKept},
        {"a prompt to store though nothing is locked, dismissed with the keyring as it was: final",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::Refuse, Fault::Dismissed}},
         false,
         describe(Step::Store, Fault::Dismissed, "refused", bound),
         kBobKept},
        {"a prompt to store dismissed by the service as a clear removed the system: once more",
         bobBefore(),
         {{Call::Write, 1, 0, removeEveryItemOfTheSystem, Answer::Refuse, Fault::Dismissed}},
         true,
         "",
         kAliceNew},
        // kwalletd refuses about one encrypted session in a hundred; a new one goes through.
        {"the encrypted session refused, a new one accepted",
         bobBefore(),
         {{Call::Ready, 1, 0, nullptr, Answer::Refuse, Fault::SessionRefused}},
         true,
         "",
         kAliceNew},
        {"the encrypted session refused, and the new one too: once more only",
         bobBefore(),
         {{Call::Ready, 1, 0, nullptr, Answer::Refuse, Fault::SessionRefused},
          {Call::Renew, 1, 0, nullptr, Answer::Refuse, Fault::SessionRefused}},
         false,
         sessionRefused,
         kBobKept},
        {"the encrypted session refused by the bus's policy: not asked for again",
         bobBefore(),
         {{Call::Ready, 1, 0, nullptr, Answer::Refuse, Fault::AccessDenied}},
         false,
         describe(Step::Session, Fault::AccessDenied, "refused", bound),
         kBobKept},
        // kwalletd now and then refuses a secret as sent in a session it cannot find, after it
        // made the item without the secret.
        {"a write refused as sent in a lost session: taken back, written in a new one",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost}},
         true,
         "",
         kAliceNew},
        {"a first set refused as sent in a lost session: written in a new one",
         none(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost}},
         true,
         "",
         kAliceNew},
        {"a rewrite in place refused as sent in a lost session: rewritten in a new one",
         aliceBefore(),
         {{Call::Rewrite, 1, 0, nullptr, Answer::Refuse, Fault::SessionLost}},
         true,
         "",
         kAliceNew},
        {"a write refused as sent in a lost session twice: once more only",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost},
          {Call::Write, 2, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost}},
         false,
         sessionLost + keepsBob,
         kBobKept},
        {"a lost session, and a new one refused",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost},
          {Call::Renew, 1, 0, nullptr, Answer::Refuse, Fault::SessionRefused}},
         false,
         sessionRefused,
         kBobKept},
        // Written once more only where the system holds again just what it held before.
        {"a lost session, and another set beside the take-back: not written again",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost},
          {Call::SearchItems, 2, 0, laterSetByCarol}},
         false,
         sessionLost,
         {"BOB:bob-pw", "CAROL:carol-pw"}},
        {"a lost session whose item is not taken back at the first try: not written again",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty, Fault::SessionLost},
          {Call::Remove, 1, 0, nullptr, Answer::Refuse}},
         false,
         sessionLost + keepsBob,
         kBobKept},
        // The service crashed or was killed: it is no longer there to say what it holds.
        {"the service ended during the prompt for a locked item",
         accessVanishes,
         {},
         false,
         gone,
         kBobKept},
        {"the service ended during the prompt that unlocks the default keyring",
         unlockVanishes,
         {},
         false,
         goneWriting,
         kBobKept},
        {"the service ended after the write, before it answered",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::ActGone}},
         false,
         goneWriting,
         {"BOB:bob-pw", "ALICE:new-pw"}},
        {"a write refused that wrote the item all the same: taken back",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::ActRefuse}},
         false,
         describe(Step::Store, Fault::Other, "refused", bound) + keepsBob,
         kBobKept},
        {"a write refused that left its item without the password: taken back",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty}},
         false,
         describe(Step::Store, Fault::Other, "refused", bound) + keepsBob,
         kBobKept},
        {"a first set refused that wrote without the password: taken back",
         none(),
         {{Call::Write, 1, 0, nullptr, Answer::WriteEmpty}},
         false,
         describe(Step::Store, Fault::Other, "refused", bound) +
             " The system still has no default logon.",
         {}},
        {"a write unanswered that wrote nothing",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound) + keepsBob,
         kBobKept},
        {"a write unanswered that wrote, taken back",
         bobBefore(),
         {{Call::Write, 1, 0, nullptr, Answer::ActTimeOut}},
         false,
         timeoutReason(bound) + keepsBob,
         kBobKept},
        {"a first set unanswered that wrote: finished",
         none(),
         {{Call::Write, 1, 0, nullptr, Answer::ActTimeOut}},
         true,
         "",
         kAliceNew},
        {"a rewrite in place unanswered that wrote",
         aliceBefore(),
         {{Call::Rewrite, 1, 0, nullptr, Answer::ActTimeOut}},
         false,
         timeoutReason(bound) + " " + rewriteUnknownSentence("ALICE"),
         kAliceNew},
        {"a rewrite in place unanswered that did not write",
         aliceBefore(),
         {{Call::Rewrite, 1, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound) + " " + rewriteUnknownSentence("ALICE"),
         {"ALICE:old-pw"}},
        {"the item's keyring removed before the rewrite: a new item",
         inSecond,
         {{Call::Rewrite, 1, 0,
           [](World& w) {
               // Takes away Second, which was appended last, and leaves Login.
               w.keyrings.pop_back();
               // Empties the list directly and not through World::remove(), so removedByOthers
               // stays 0 and expectTheRule still demands that the set leaves a logon.
               w.items.clear();
           }}},
         true,
         "",
         kAliceNew},
        {"a service that asks before it replaces: a new item",
         askingService,
         {},
         true,
         "",
         kAliceNew},
        {"a service that writes beside the item it is to replace",
         notReplacing,
         {},
         true,
         "",
         kAliceNew},
        {"the item to rewrite removed just before: written anew",
         aliceBefore(),
         {{Call::Rewrite, 1, 0, removeEveryItemOfTheSystem}},
         true,
         "",
         kAliceNew},
        {"a later set wins over this one",
         bobBefore(),
         {{Call::SearchItems, 2, 0, laterSetByCarol}},
         true,
         "",
         {"CAROL:carol-pw"}},
        {"an item of another program that orders above every generation: nothing written",
         foreign,
         {},
         false,
         outrankedReason(kSystem, kTopGeneration) +
             " The system keeps its default logon of the user EVE.",
         {"EVE:eve-pw"}},
        {"an outside item at the greatest time: passed", topMiddle, {}, true, "", kAliceNew},
        {"an outside item at the greatest time with the least random part: passed",
         topBottom,
         {},
         true,
         "",
         kAliceNew},
        {"an item of a clock set far ahead: passed", farAhead, {}, true, "", kAliceNew},
        {"another run that found the same item at the top writes first: the greater random part "
         "kept",
         topMiddle,
         {{Call::Write, 1, 0, meetAtTheTop}},
         true,
         "",
         kAliceNew},
        {"another run that found the same item at the top writes after: this run gives way",
         topMiddle,
         {{Call::SearchItems, 2, 0, laterAtTheTop}},
         true,
         "",
         {"CAROL:carol-pw"}},
        {"the search after the write unanswered: taken back",
         bobBefore(),
         {{Call::SearchItems, 2, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound) + keepsBob,
         kBobKept},
        {"the removal refused: taken back",
         bobBefore(),
         {{Call::Remove, 1, 0, nullptr, Answer::Refuse}},
         false,
         describe(Step::Delete, Fault::Other, "refused", bound) + keepsBob,
         kBobKept},
        {"the old item removed by another program, its removal unconfirmed",
         goneUnconfirmed,
         {{Call::Remove, 1, 0, removeBob}},
         true,
         "",
         kAliceNew},
        {"a service that cannot remove",
         cannotRemove,
         {},
         false,
         notRemovedReason("No such method 'Delete'") +
             " For this system the keyring now holds 2 default logons: one of the user BOB and "
             "the new one of the user ALICE. The suite's programs read the new one.",
         {"BOB:bob-pw", "ALICE:new-pw"}},
        // A locked keyring hides its items from the searches that would tell what it holds.
        {"the keyring locked between the write and the removal",
         bobBefore(),
         {{Call::Remove, 1, 0, lockTheKeyring}},
         false,
         lockedReason() +
             " What the keyring now holds for this system could not be found out: the new "
             "default logon of the user ALICE may be stored beside what it held before (the "
             "logon of the user BOB).",
         {"BOB:bob-pw", "ALICE:new-pw"}},
    };
    // Each row starts from its own world and runSet works on a copy of it, so the rows do not
    // depend on their order.
    for (const Case& c : cases) expectTheEnd(c, runSet(c.what, c.world, c.script));
}

// The system's only item, rewritten in place under the turn, is all the system holds: the set
// searches no more after it. Every other write is followed by the search that finds what to
// remove.
TEST(SecretServiceSetFlow, ARewriteInPlaceOfTheOnlyItemIsNotSearchedFor) {
    // Both worlds start from the same user's item, the one situation in which a rewrite is tried,
    // and differ in why the rewrite does not settle the matter.
    World asking = aliceBefore();
    asking.asksToReplace = true;
    World beside = aliceBefore();
    beside.replaces = false;
    const struct {
        const char* what;
        World world;
        std::vector<Event> script;
        // How often the run may search for items. One search finds what is there; a second one
        // follows a write of a new item; and a service that wrote beside the old item costs a
        // third.
        long searches;
    } cases[] = {
        {"rewritten in place", aliceBefore(), {}, 1},
        {"a change of user", bobBefore(), {}, 2},
        {"a first set", none(), {}, 2},
        {"a service that asks before it replaces", asking, {}, 2},
        {"a service that writes beside", beside, {}, 3},
        {"the item removed before the rewrite",
         aliceBefore(),
         {{Call::Rewrite, 1, 0, removeEveryItemOfTheSystem}},
         2},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runSet(c.what, c.world, c.script);
        EXPECT_TRUE(outcome.result.ok()) << c.what << ": " << outcome.result.reason();
        EXPECT_EQ(kAliceNew, outcome.left) << c.what;
        // Counts the exact name, so the other kinds of search, such as those of a clear, are not
        // part of the number.
        EXPECT_EQ(c.searches, std::count(outcome.trace.begin(), outcome.trace.end(), "SearchItems"))
            << c.what;
    }
}

// Where nothing the command can write orders above the system's greatest item, every set fails
// the same way before it writes anything.
TEST(SecretServiceSetFlow, NoSetWritesWhereNoGenerationPassesTheGreatest) {
    // EVE's item is at the top of the range and BOB's is an ordinary one below it. The second
    // shows that the greatest item decides, however low the rest of them are.
    World foreign = none();
    foreign.add(kLogin, kSystem, "EVE", kTopGeneration, "eve-pw");
    foreign.add(kLogin, kSystem, "BOB", before(50), "bob-pw");
    std::string first;
    for (int set = 0; set < 3; ++set) {
        // Each round gets a fresh copy of `foreign`, so the three sets meet the same state, and
        // none sees what an earlier one did.
        const Outcome outcome = runSet("a set below the greatest generation", foreign, {});
        EXPECT_FALSE(outcome.result.ok());
        // No write may even be tried: an item that orders below EVE's would not be the one kept,
        // and would have to be taken back again.
        EXPECT_EQ(0, std::count(outcome.trace.begin(), outcome.trace.end(), "Write")) << set;
        if (set == 0) first = outcome.result.reason();
        EXPECT_EQ(first, outcome.result.reason()) << set;
        // Since nothing was sent, the reason must not read as if the service had been asked to
        // write and did not.
        EXPECT_EQ(std::string::npos, outcome.result.reason().find("did not write")) << set;
    }
    // A position of 0 means that the reason begins with this text. The sentence on what the system
    // keeps comes after it and is not fixed here.
    EXPECT_EQ(0u, first.find(outrankedReason(kSystem, kTopGeneration))) << first;
}

// A dismissal that a person may have given is final: the write whose prompt it ended is not sent
// again, and its prompt not shown again. The write is sent once more only where nobody was asked
// (the service could not run its prompt, or the keyring read as locked and none was run) or
// where the service dismissed the prompt while it said that its keyrings changed (a clear of
// another run removing items meanwhile); and only once.
TEST(SecretServiceSetFlow, APersonsRefusalIsFinal) {
    World confirmDismissed = bobBefore();
    confirmDismissed.confirm = Prompt::Dismissed;
    // The default keyring, where the new item goes, is locked; the system's item is elsewhere.
    World unlockDismissed = bobBefore();
    unlockDismissed.keyrings.push_back({kSecond, "Second", true, true});
    // The write has to go through the unlock prompt, while the search for BOB's item in Login
    // needs none.
    unlockDismissed.defaultKeyring = kSecond;
    unlockDismissed.unlock = Prompt::Dismissed;
    // A write refused before anything was stored. `meanwhile` is what happens while its prompt is
    // shown, and decides whether the dismissal may count as the service's own. A null pointer
    // makes an empty std::function, hence no act. `nth` picks the write, so that a second one can
    // be refused too.
    const auto refusal = [](Fault fault, void (*meanwhile)(World&) = nullptr, int nth = 1) {
        return Event{Call::Write, nth, 0, meanwhile, Answer::Refuse, fault};
    };
    const auto reason = [](Fault fault, const char* detail) {
        return describe(Step::Store, fault, detail, bound);
    };
    // The fault alone does not settle how often a set writes. Fault::Dismissed gives one write
    // with the keyring as it was and two where an act removed items meanwhile, so the rows pair
    // the same faults with and without an act.
    const struct {
        const char* what;
        World world;
        std::vector<Event> script;
        // Writes sent, whether or not they stored anything. 1 means that the first answer was
        // final, 2 that the set tried once more; no row allows a third.
        long writes;
        std::string reason;  // empty: the set succeeds
    } cases[] = {
        {"a confirmation dismissed", confirmDismissed, {}, 1, reason(Fault::Dismissed, "")},
        {"a confirmation dismissed, the keyring as it was",
         bobBefore(),
         {refusal(Fault::Dismissed)},
         1,
         reason(Fault::Dismissed, "refused")},
        {"the unlock dismissed, the keyring still locked",
         unlockDismissed,
         {},
         1,
         reason(Fault::UnlockDismissed, "")},
        {"the unlock dismissed, though the keyring reads as open",
         bobBefore(),
         {refusal(Fault::UnlockDismissed)},
         1,
         reason(Fault::UnlockDismissed, "refused")},
        {"the unlock unanswered, though the keyring reads as open",
         bobBefore(),
         {refusal(Fault::UnlockUnanswered)},
         1,
         reason(Fault::UnlockUnanswered, "refused")},
        {"a confirmation unanswered",
         bobBefore(),
         {refusal(Fault::NotConfirmed)},
         1,
         reason(Fault::NotConfirmed, "refused")},
        {"dismissed by the service as a clear removed the system's items",
         bobBefore(),
         {refusal(Fault::Dismissed, removeEveryItemOfTheSystem)},
         2,
         ""},
        {"dismissed by the service as another program removed an item",
         bobBefore(),
         {refusal(Fault::UnlockDismissed, removeBob)},
         2,
         ""},
        {"a prompt that the service could not show",
         bobBefore(),
         {refusal(Fault::PromptFailed)},
         2,
         ""},
        {"the keyring read as locked, no prompt run", bobBefore(), {refusal(Fault::Locked)}, 2, ""},
        {"dismissed by the service twice as the keyring changed: once more only",
         bobBefore(),
         {refusal(Fault::Dismissed, removeEveryItemOfTheSystem),
          refusal(Fault::Dismissed, laterSetByCarol, 2)},
         2,
         reason(Fault::Dismissed, "refused")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runSet(c.what, c.world, c.script);
        // A number too high here means a person would be shown a prompt again after saying no; one
        // too low means that the set gave up although nobody had refused.
        EXPECT_EQ(c.writes, std::count(outcome.trace.begin(), outcome.trace.end(), "Write"))
            << c.what;
        EXPECT_EQ(c.reason.empty(), outcome.result.ok())
            << c.what << ": " << outcome.result.reason();
        EXPECT_EQ(c.reason, outcome.result.reason()) << c.what;
    }
}

// The calls of a run with nothing beside it: what the sweeps below step through.
int callsOf(const World& world, const std::string* clearing, bool clear) {
    // The dry run works on a copy, so the sweep can go on using the world as it was. `clearing` is
    // read only when `clear` is true, where null stands for every system.
    World copy = world;
    Service service(copy, {});
    if (clear) {
        secret_service::clearLogons(service, clearing);
    } else {
        secret_service::setLogon(service, kSystem, kUser, kPassword, ofThisRun);
    }
    // The length of the undisturbed run, which the sweeps take as the last place to act. A run
    // that a script makes longer is not stepped through beyond this number.
    return service.calls();
}

// Between any two calls of a set, another run or program acts, or the call is answered as no
// well-behaved service would: the rule holds whatever comes where.
TEST(SecretServiceSetFlow, TheRuleHoldsWhateverComesBetweenAnyTwoCalls) {
    // Plain functions, so that a row can go straight into an event. Between them they take items
    // away, add them for this system and for another, and make the service unreadable in three
    // ways.
    const struct {
        const char* what;
        void (*act)(World&);
    } acts[] = {
        {"every item of the system removed", removeEveryItemOfTheSystem},
        {"a later set by another run", laterSetByCarol},
        {"another system set", anotherSystemSet},
        {"the keyring locked", lockTheKeyring},
        {"the database locked", lockTheDatabase},
        {"the service ended", endTheService},
    };
    // Every way to answer a call except AsService, which is the undisturbed run.
    const Answer answers[] = {Answer::TimeOut,   Answer::ActTimeOut, Answer::Refuse,
                              Answer::ActRefuse, Answer::WriteEmpty, Answer::ActGone};
    // The three ways a set can go: a first logon, a rewrite in place and a change of user. Each
    // makes different calls, so the number of steps is worked out for each world.
    for (const World& world : {none(), aliceBefore(), bobBefore()}) {
        const int calls = callsOf(world, nullptr, false);
        // Starts at 1, because an atCall of 0 means that the event goes by its kind of call
        // instead.
        for (int at = 1; at <= calls; ++at) {
            for (const auto& act : acts) {
                const std::string what =
                    std::string(act.what) + " before call " + std::to_string(at);
                // With atCall set, the kind of call and its count are not looked at; Call::Open
                // and 1 merely fill their places. The result is dropped, since no single end is
                // right for every place: only the rule in expectTheRule must hold.
                runSet(what.c_str(), world, {{Call::Open, 1, at, act.act}});
            }
            for (const Answer answer : answers) {
                // A rewrite in place that empties the system's one logon and is then refused
                // leaves nothing to take back: that service is not one the set can make whole.
                if (answer == Answer::WriteEmpty && !world.items.empty() &&
                    world.items.front().user == kUser)
                    continue;
                // The number is the position in Answer, counted from AsService as 0: "answer 5 to
                // call 3" is a WriteEmpty at the third call.
                const std::string what = "answer " + std::to_string(static_cast<int>(answer)) +
                                         " to call " + std::to_string(at);
                runSet(what.c_str(), world, {{Call::Open, 1, at, nullptr, answer}});
            }
        }
    }
}

// BOB's item for SYS1 comes first and DAVE's for SYS2 second. Tests below rely on these positions,
// and clears of one system on DAVE still being there.
World twoSystems() {
    World world = bobBefore();
    world.add(kLogin, "SYS2", "DAVE", before(40), "dave-pw");
    return world;
}

TEST(SecretServiceClearFlow, EachInterleavingEndsAsTheRuleSays) {
    World turnKept = bobBefore();
    turnKept.turnHeld = true;
    // The locked keyring shows its items, and one is of the system to clear. The clear must then
    // fail before it removes anything, so BOB's item in the open keyring stays too.
    World lockedHolding = bobBefore();
    lockedHolding.keyrings.push_back({kSecond, "Second", true, true});
    lockedHolding.add(kSecond, kSystem, "CAROL", before(10), "carol-pw");
    // The same keyring holding just another system's item: because it shows its items, the clear
    // can tell that nothing of SYS1 is locked in, and succeeds.
    World lockedOthers = bobBefore();
    lockedOthers.keyrings.push_back({kSecond, "Second", true, true});
    lockedOthers.add(kSecond, "SYS2", "DAVE", before(10), "dave-pw");
    // A locked keyring that lists nothing may be empty or may be hiding its items. A clear that
    // reported success could be wrong, so both this world and lockedUnshown must end in a failure
    // that names the keyring.
    World lockedEmpty = bobBefore();
    lockedEmpty.keyrings.push_back({kSecond, "Second", true, true});
    World lockedUnshown = bobBefore();
    lockedUnshown.keyrings.push_back({kSecond, "Second", true, false});
    World lockedItem = bobBefore();
    lockedItem.items[0].locked = true;
    World allowed = lockedItem;
    allowed.access = Prompt::Completes;
    World accessDismissed = lockedItem;
    accessDismissed.access = Prompt::Dismissed;
    World accessRefused = lockedItem;
    accessRefused.access = Prompt::Refused;
    // Adds another program's item that carries the same "system" value and is locked as well, so a
    // search by the system finds both. expectTheRule fails the run if EVE's item is among those it
    // asks to unlock.
    World allowedBeside = allowed;
    allowedBeside.add(kLogin, kSystem, "EVE", "x", "eve-pw", false);
    allowedBeside.items.back().locked = true;
    World cannotRemove = bobBefore();
    cannotRemove.cannotRemove = true;
    World goneUnconfirmed = bobBefore();
    goneUnconfirmed.goneRemovalUnconfirmed = true;
    // Holds BOB's logon and EVE's foreign item. After the clear the list is empty although EVE's
    // item is still in the world, as runClear does not list it.
    World foreignOnly = bobBefore();
    foreignOnly.add(kLogin, kSystem, "EVE", "x", "eve-pw", false);

    // The ends read "SYSTEM:USER" here. A clear that fails has to say besides whether the logon is
    // still there, or that this could not be found out; rows that fail before any removal have the
    // bare reason.
    const Case cases[] = {
        {"a system's logon", twoSystems(), {}, true, "", {"SYS2:DAVE"}},
        {"nothing to clear", none(), {}, true, "", {}},
        {"another program's item of the system stays", foreignOnly, {}, true, "", {}},
        {"the turn kept by its holder", turnKept, {}, false, turnHeldReason(bound), {"SYS1:BOB"}},
        {"a locked keyring that holds an item of the system",
         lockedHolding,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB", "SYS1:CAROL"}},
        {"a locked keyring that shows no items",
         lockedEmpty,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB"}},
        {"a locked keyring that holds only other systems'",
         lockedOthers,
         {},
         true,
         "",
         {"SYS2:DAVE"}},
        {"a locked keyring that does not show its items",
         lockedUnshown,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB"}},
        {"a locked item of the system, no display to ask at",
         lockedItem,
         {},
         false,
         describe(Step::Search, Fault::AccessNotAsked, "", bound),
         {"SYS1:BOB"}},
        {"a locked item of the system, allowed at the prompt", allowed, {}, true, "", {}},
        {"a locked item of the system, the access dismissed",
         accessDismissed,
         {},
         false,
         describe(Step::Search, Fault::AccessDismissed, "", bound),
         {"SYS1:BOB"}},
        {"a locked item of the system, the access denied",
         accessRefused,
         {},
         false,
         accessDeniedReason(),
         {"SYS1:BOB"}},
        {"locked items of the system and another program's, allowed: only the command's asked for",
         allowedBeside,
         {},
         true,
         "",
         {}},
        {"the removal refused",
         bobBefore(),
         {{Call::Remove, 1, 0, nullptr, Answer::Refuse}},
         false,
         describe(Step::Delete, Fault::Other, "refused", bound) +
             " The system keeps its default logon.",
         {"SYS1:BOB"}},
        {"the removal unanswered, nothing removed",
         bobBefore(),
         {{Call::Remove, 1, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound) + " The system keeps its default logon.",
         {"SYS1:BOB"}},
        {"the removal unanswered, the item removed",
         bobBefore(),
         {{Call::Remove, 1, 0, nullptr, Answer::ActTimeOut}},
         true,
         "",
         {}},
        {"a service that cannot remove",
         cannotRemove,
         {},
         false,
         notRemovedReason("No such method 'Delete'") + " The system keeps its default logon.",
         {"SYS1:BOB"}},
        {"the item removed by another program, its removal unconfirmed",
         goneUnconfirmed,
         {{Call::Remove, 1, 0, removeEveryItemOfTheSystem}},
         true,
         "",
         {}},
        {"a set after the search is not what the clear found",
         bobBefore(),
         {{Call::Remove, 1, 0, laterSetByCarol}},
         true,
         "",
         {"SYS1:CAROL"}},
        {"the search unanswered",
         bobBefore(),
         {{Call::BeginSearch, 1, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound),
         {"SYS1:BOB"}},
        // A search by the schema does not see into a keyring locked since the first search.
        {"the keyring locked before the removal",
         bobBefore(),
         {{Call::Remove, 1, 0, lockTheKeyring}},
         false,
         lockedReason() + " The system keeps its default logon.",
         {"SYS1:BOB"}},
        {"the database locked before the removal, its items hidden",
         bobBefore(),
         {{Call::Remove, 1, 0, lockTheDatabase}},
         false,
         lockedReason() + " Whether the system keeps its default logon could not be found out.",
         {"SYS1:BOB"}},
        {"the service ended during the removal",
         bobBefore(),
         {{Call::Remove, 1, 0, nullptr, Answer::ActGone}},
         false,
         describe(Step::Delete, Fault::ServiceGone, scripted::kServiceName, bound) +
             " Whether the system keeps its default logon could not be found out.",
         {}},
        {"the keyrings' locks not told",
         bobBefore(),
         {{Call::LockedKeyrings, 1, 0, nullptr, Answer::Refuse}},
         false,
         describe(Step::Keyrings, Fault::Other, "refused", bound),
         {"SYS1:BOB"}},
    };
    for (const Case& c : cases) expectTheEnd(c, runClear(c.what, c.world, c.script, &kSystem));
}

TEST(SecretServiceClearAllFlow, EachInterleavingEndsAsTheRuleSays) {
    // For a clear of every system an item of any system in the locked keyring is enough to stop
    // it, here one of SYS3, and the open keyring's items must be left as well.
    World lockedHolding = twoSystems();
    lockedHolding.keyrings.push_back({kSecond, "Second", true, true});
    lockedHolding.add(kSecond, "SYS3", "CAROL", before(10), "carol-pw");
    World lockedEmpty = twoSystems();
    lockedEmpty.keyrings.push_back({kSecond, "Second", true, true});
    World lockedUnshown = twoSystems();
    lockedUnshown.keyrings.push_back({kSecond, "Second", true, false});

    World lockedItems = twoSystems();
    // Taken by reference, since a copy would leave the items in the world unlocked.
    for (Item& item : lockedItems.items) item.locked = true;
    World allowed = lockedItems;
    allowed.access = Prompt::Completes;

    // Where removals were tried and failed, the reason is built with partialClearAllReason, whose
    // last argument, 2, matches the two logons of twoSystems() that are left. If the search that
    // should tell what is left fails as well, the reason has to admit that instead.
    const Case cases[] = {
        {"every system", twoSystems(), {}, true, "", {}},
        {"items of every system locked for this client, allowed at the prompt",
         allowed,
         {},
         true,
         "",
         {}},
        {"items of every system locked for this client, no display to ask at",
         lockedItems,
         {},
         false,
         describe(Step::Search, Fault::AccessNotAsked, "", bound),
         {"SYS1:BOB", "SYS2:DAVE"}},
        {"a locked keyring that holds any item",
         lockedHolding,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB", "SYS2:DAVE", "SYS3:CAROL"}},
        // An empty locked keyring and a locked database that hides its items look the same.
        {"a locked keyring that shows no items",
         lockedEmpty,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB", "SYS2:DAVE"}},
        {"a locked keyring that does not show its items",
         lockedUnshown,
         {},
         false,
         lockedKeyringReason("Second"),
         {"SYS1:BOB", "SYS2:DAVE"}},
        {"the removals refused",
         twoSystems(),
         {{Call::Remove, 1, 0, nullptr, Answer::Refuse}},
         false,
         asSentence(partialClearAllReason(
             "the Secret Service refused to remove a default logon (refused); check that the "
             "keyring is unlocked and can be written",
             0, {}, 2)),
         {"SYS1:BOB", "SYS2:DAVE"}},
        {"the keyring locked before the removals",
         twoSystems(),
         {{Call::Remove, 1, 0, lockTheKeyring}},
         false,
         asSentence(
             partialClearAllReason(lockedReason().substr(0, lockedReason().size() - 1), 0, {}, 2)),
         {"SYS1:BOB", "SYS2:DAVE"}},
        {"the removals unanswered, and what is left not found out",
         twoSystems(),
         {{Call::Remove, 1, 0, nullptr, Answer::TimeOut},
          {Call::SearchPaths, 1, 0, nullptr, Answer::TimeOut}},
         false,
         timeoutReason(bound) + " Which default logons are left could not be found out.",
         {"SYS1:BOB", "SYS2:DAVE"}},
    };
    // The null pointer is what makes these runs clear every system.
    for (const Case& c : cases) expectTheEnd(c, runClear(c.what, c.world, c.script, nullptr));
}

// The same sweep for a clear of one system and a clear all.
TEST(SecretServiceClearFlow, TheRuleHoldsWhateverComesBetweenAnyTwoCalls) {
    // WriteEmpty is missing, as it describes a write and a clear makes none.
    const Answer answers[] = {Answer::TimeOut, Answer::ActTimeOut, Answer::Refuse,
                              Answer::ActRefuse, Answer::ActGone};
    // The cast gives both elements of the list the same type, without which the type of the list
    // could not be deduced.
    for (const std::string* system : {&kSystem, static_cast<const std::string*>(nullptr)}) {
        const World world = twoSystems();
        // Worked out anew for each kind of clear, since the two need not make the same number of
        // calls.
        const int calls = callsOf(world, system, true);
        for (int at = 1; at <= calls; ++at) {
            for (auto act : {removeEveryItemOfTheSystem, laterSetByCarol, anotherSystemSet,
                             lockTheKeyring, lockTheDatabase, endTheService}) {
                const std::string what = "an act before call " + std::to_string(at);
                // The result is dropped as in the sweep for sets. `system` tells the rule which
                // items of the start a clear that succeeded must have removed.
                runClear(what.c_str(), world, {{Call::Open, 1, at, act}}, system);
            }
            for (const Answer answer : answers) {
                const std::string what = "answer " + std::to_string(static_cast<int>(answer)) +
                                         " to call " + std::to_string(at);
                runClear(what.c_str(), world, {{Call::Open, 1, at, nullptr, answer}}, system);
            }
        }
    }
}

// However many of the command's items are locked for this client, a run asks for them in one
// Unlock call, so that its user sees one window; another program's item is never among them.
TEST(SecretServiceFlows, LockedItemsAreAskedForInOneCall) {
    // The items by position: 0 is BOB for SYS1, 1 is DAVE for SYS2, 2 is CAROL for SYS1 and 3 is
    // EVE for SYS1 from another program. The lists of expected paths below are made from these
    // positions.
    World world = twoSystems();
    world.add(kLogin, kSystem, "CAROL", before(30), "carol-pw");
    world.add(kLogin, kSystem, "EVE", "x", "eve-pw", false);
    for (Item& item : world.items) item.locked = true;
    // The prompt has to complete: otherwise the runs would end at the first Unlock call, and one
    // call would prove nothing.
    world.access = Prompt::Completes;
    // What a set or a clear of SYS1 must ask for: items 0 and 2. DAVE's belongs to another system
    // and EVE's to another program; a clear of all systems adds DAVE's but still not EVE's.
    const Paths ours = {world.items[0].path, world.items[2].path};
    const struct {
        const char* what;
        Outcome outcome;
        Paths asked;
    } runs[] = {
        {"a set", runSet("a set", world, {}), ours},
        {"a clear", runClear("a clear", world, {}, &kSystem), ours},
        {"a clear all",
         runClear("a clear all", world, {}, nullptr),
         {world.items[0].path, world.items[1].path, world.items[2].path}},
    };
    for (const auto& run : runs) {
        EXPECT_TRUE(run.outcome.result.ok()) << run.what << ": " << run.outcome.result.reason();
        // Compares the full list of calls with a list of one, so a second call, a missing path, an
        // extra one or another order fails.
        EXPECT_EQ(std::vector<Paths>{run.asked}, run.outcome.unlocks) << run.what;
    }
}

// Where every keyring is locked (a single locked KeePassXC database, whose search waits until its
// user unlocks it), a run asks for the keyrings first and sends no search into that wait: without
// a display it fails at once naming the keyring, at one it goes on once the prompt unlocked it.
TEST(SecretServiceFlows, EveryKeyringLockedIsUnlockedBeforeAnySearch) {
    // Login is the only keyring of twoSystems(), so locking it locks them all. `unlock` is how the
    // prompt for the keyrings ends, which is where these rows differ.
    const auto locked = [](Prompt unlock) {
        World world = twoSystems();
        lockTheDatabase(world);
        world.unlock = unlock;
        return world;
    };
    // The contrast to the others: Login stays open, so not every keyring is locked. Second hides
    // its items, so a clear cannot vouch for it and fails, while a set has no need of it and
    // succeeds.
    World besideOpen = twoSystems();
    besideOpen.keyrings.push_back({kSecond, "Second", true, false});
    // The step is Search and not Store, even for a set, because the prompt comes before the run
    // has searched or written.
    const std::string unanswered = describe(Step::Search, Fault::UnlockUnanswered, "", bound);
    const std::string dismissed = describe(Step::Search, Fault::UnlockDismissed, "", bound);
    const struct {
        const char* what;
        World world;
        // How a set, a clear of the system and a clear all end: empty for success.
        std::string set, clear, clearAll;
        // Whether the run has to ask for the keyrings to be unlocked: true wherever they are all
        // locked, even if no prompt can be shown.
        bool unlockAsked;
    } rows[] = {
        {"no display to ask at", locked(Prompt::NotRun), lockedReason("Login"),
         lockedKeyringReason("Login"), lockedKeyringReason("Login"), true},
        {"unlocked at the prompt", locked(Prompt::Completes), "", "", "", true},
        {"the unlock dismissed", locked(Prompt::Dismissed), dismissed, dismissed, dismissed, true},
        {"the unlock unanswered", locked(Prompt::NoAnswer), unanswered, unanswered, unanswered,
         true},
        {"the prompt completed and left it locked", locked(Prompt::Refused), lockedReason("Login"),
         lockedKeyringReason("Login"), lockedKeyringReason("Login"), true},
        // One keyring open: its search does not wait, and nothing is asked for.
        {"a locked keyring beside an open one", besideOpen, "", lockedKeyringReason("Second"),
         lockedKeyringReason("Second"), false},
    };
    for (const auto& row : rows) {
        // Each run gets its own copy of the world, so what the set wrote is not there for the
        // clears, nor a keyring that its prompt unlocked.
        const Outcome runs[] = {runSet(row.what, row.world, {}),
                                runClear(row.what, row.world, {}, &kSystem),
                                runClear(row.what, row.world, {}, nullptr)};
        // In the same order as `runs`, since the two are matched by index: run 0 is the set, run 1
        // the clear of the system and run 2 the clear of all.
        const std::string* expected[] = {&row.set, &row.clear, &row.clearAll};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::string(row.what) + ", run " + std::to_string(i));
            const Outcome& run = runs[i];
            EXPECT_EQ(expected[i]->empty(), run.result.ok()) << run.result.reason();
            EXPECT_EQ(*expected[i], run.result.reason());
            EXPECT_FALSE(run.searchedAllLocked)
                << "a search went out while every keyring was locked";
            // Exactly one call, so a user who dismissed the prompt does not get it again.
            EXPECT_EQ(row.unlockAsked ? 1 : 0,
                      std::count(run.trace.begin(), run.trace.end(), "UnlockKeyrings"));
            // Nothing was asked of an item, nor changed, before the keyrings were open.
            if (!run.result.ok() && row.unlockAsked) {
                // A run that stopped at the locked keyrings must not have gone on to a prompt for
                // items, a write or a removal. Runs that got through are left out, since for them
                // these calls are the work itself.
                EXPECT_TRUE(run.unlocks.empty());
                EXPECT_EQ(0, std::count(run.trace.begin(), run.trace.end(), "Write"));
                EXPECT_EQ(0, std::count(run.trace.begin(), run.trace.end(), "Remove"));
            }
        }
    }
}

// An item in the session keyring is in memory only: a set does not leave the system's one logon
// there, but writes where the default alias points, unless that is the session keyring itself;
// then it succeeds and its notice says that the logon lasts until the session ends.
TEST(SecretServiceSetFlow, TheOnlyLogonIsNotLeftInMemory) {
    // Login is there beside the session keyring in every row. A null user leaves the system
    // without an item, and `sessionDefault` points the default alias at the session keyring in
    // place of Login.
    const auto inSession = [](const char* user, bool sessionDefault) {
        World world;
        world.keyrings.push_back({scripted::kSession, "Session", false, true});
        if (user != nullptr) world.add(scripted::kSession, kSystem, user, before(50), "old-pw");
        if (sessionDefault) world.defaultKeyring = scripted::kSession;
        return world;
    };
    // Comes back through reason() of a result that is ok, so reason() alone does not tell a
    // failure from a success.
    const std::string notice = secret_service::sessionOnlyNotice();
    const struct {
        const char* what;
        World world;
        std::string notice;
        // Where the system's logon must lie after the run, whichever keyring it was found in.
        std::string keyring;
    } rows[] = {
        {"the same user's item in memory, the default keyring on disk", inSession("ALICE", false),
         "", kLogin},
        {"another user's item in memory, the default keyring on disk", inSession("BOB", false), "",
         kLogin},
        {"the same user's item in memory, which the default alias names", inSession("ALICE", true),
         notice, scripted::kSession},
        {"a first set where the default alias names the session keyring", inSession(nullptr, true),
         notice, scripted::kSession},
        {"a first set into the default keyring on disk", inSession(nullptr, false), "", kLogin},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Run by hand and not through runSet, because the keyring of each item is needed
        // afterwards and an Outcome does not carry it. The order is the same: copy the start, run,
        // then check the rule.
        World world = row.world;
        const World start = world;
        Service service(world, {});
        const StoreResult result =
            secret_service::setLogon(service, kSystem, kUser, kPassword, ofThisRun);
        expectTheRule(row.what, start, world, service, result, true, nullptr);
        EXPECT_TRUE(result.ok()) << result.reason();
        EXPECT_EQ(row.notice, result.reason());
        // Fatal, since the loop below would pass without checking anything if the system had no
        // item left. It also shows that the old item in memory is gone and not merely outranked.
        ASSERT_EQ(kAliceNew, world.logonsOf(kSystem));
        for (const Item& item : world.items) {
            if (item.system == kSystem) {
                EXPECT_EQ(row.keyring, item.keyring);
            }
        }
    }
}

}  // namespace
