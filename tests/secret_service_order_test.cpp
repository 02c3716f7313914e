// The Secret Service vault's decisions: which item a system keeps when several are there (a set
// and a read agree on it), the generation a set writes, and what a set makes of its last search.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vault/secret-service/order.h"

namespace {

using secret_service::generationAfter;
using secret_service::isOurGeneration;
using secret_service::ItemInfo;
using secret_service::ItemInfos;
using secret_service::judgeSet;
using secret_service::keptItem;
using secret_service::keyringOf;
using secret_service::rewrittenInPlace;
using secret_service::SetOutcome;

// Serves both as a clock and as a random part. Written out it is 18446744073709551615, which fills
// the 20 digits of the time part, and in hexadecimal it is sixteen f, which fills the random part.
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
// 2026-12-30 in nanoseconds, a clock of today.
constexpr std::uint64_t kToday = 1798588800000000000ULL;

// Sets the path and the generation only. The other members keep what ItemInfo starts with, so a
// test that depends on the user or the lock has to set them itself.
ItemInfo item(const std::string& path, const std::string& generation) {
    ItemInfo info;
    info.path = path;
    info.generation = generation;
    return info;
}

// The form is 20 decimal digits, a hyphen and 16 lower-case hexadecimal digits. The fixed widths
// make the order of the text the order of the numbers. The digits must also fit in 64 bits:
// 18446744073709551615 passes, and 18446744073709551616, one more, does not.
TEST(SecretServiceOrder, OnlyTheCommandsOwnFormIsOneOfItsGenerations) {
    const struct {
        std::string generation;
        bool ours;
    } cases[] = {
        {"01798588800000000000-0123456789abcdef", true},
        {"00000000000000000000-0000000000000000", true},
        {"09999999999999999999-ffffffffffffffff", true},
        {"10000000000000000000-0000000000000000", true},  // a clock past the year 2286
        {"18446744073709551615-ffffffffffffffff", true},  // the greatest a clock can give
        {"18446744073709551616-0000000000000000", false},
        {"99999999999999999999-ffffffffffffffff", false},
        {"01798588800000000000-0123456789ABCDEF", false},  // upper-case hexadecimal
        {"01798588800000000000+0123456789abcdef", false},
        {"0179858880000000000-0123456789abcdef", false},    // 19 digits
        {"01798588800000000000-0123456789abcde", false},    // 15 hexadecimal digits
        {"01798588800000000000-0123456789abcdef0", false},  // 17
        {"0179858880000000000a-0123456789abcdef", false},
        {"abc", false},
        {"", false},
        {std::string(200, '9') + "-ffffffffffffffff", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ours, isOurGeneration(c.generation)) << c.generation;
}

// Items of the command's previous releases, as they wrote them: the same form, times of theirs.
const ItemInfos kPreviousRelease = {
    item("/org/freedesktop/secrets/collection/login/7", "01767225600000000000-9f3c61a0be4d2e17"),
    item("/org/freedesktop/secrets/collection/login/8", "01767225600000000001-0000000000000000"),
};

// Whatever was there before and whatever the clock says, the item written next must be the one
// kept. Outside text such as "zzz" sorts after every digit as plain text, so a generation in the
// command's form has to rank above text that is not in it.
TEST(SecretServiceOrder, ANewSetIsKeptOverEveryItemFromBeforeIt) {
    const struct {
        const char* what;
        ItemInfos before;
        std::uint64_t clock;
    } cases[] = {
        {"nothing before", {}, kToday},
        {"the top of the zero-led range",
         {item("/a", "09999999999999999999-0000000000000000")},
         kToday},
        {"a clock past the zero-led range",
         {item("/a", "01798588800000000000-ffffffffffffffff")},
         10000000000000000000ULL},
        {"a clock at the top", {item("/a", "01798588800000000000-ffffffffffffffff")}, kTop},
        {"a clock that went back", {item("/a", "01798588800000000000-ffffffffffffffff")}, 1},
        {"a clock at zero", {}, 0},
        {"not a number", {item("/a", "abc")}, kToday},
        {"empty", {item("/a", "")}, kToday},
        {"text that sorts after every digit", {item("/a", "zzz")}, kToday},
        {"far too long", {item("/a", std::string(200, '9') + "-ffffffffffffffff")}, kToday},
        {"a time past any clock", {item("/a", "99999999999999999999-ffffffffffffffff")}, kToday},
        {"a previous release's items", kPreviousRelease, kToday},
        {"a previous release's items, the clock behind them", kPreviousRelease, 5},
    };
    for (const auto& c : cases) {
        // A random part of 0 is the weakest draw, so outside the top of the range the win has to
        // come from the time part. With 09999999999999999999 before it, the time has to go to
        // 10000000000000000000.
        const std::string generation = generationAfter(c.before, c.clock, 0);
        EXPECT_TRUE(isOurGeneration(generation)) << c.what << ": " << generation;
        // Models the set's last search: all that was there before, with the new item beside it.
        ItemInfos after = c.before;
        after.push_back(item("/new", generation));
        // The path of the new item sorts before the others', so that a tie would show.
        ASSERT_NE(nullptr, keptItem(after)) << c.what;
        // The assertion above ends the test on a null result, so the pointer can be followed here.
        EXPECT_EQ("/new", keptItem(after)->path) << c.what;
        // The judgement has to agree with keptItem. If the two ranked items differently, a set
        // could report success for an item that a read passes over.
        EXPECT_EQ(SetOutcome::Kept, judgeSet(c.before, after, generation)) << c.what;
    }
}

// Fixes the exact text, where the test before this one only asks that the new item wins.
TEST(SecretServiceOrder, TheGenerationIsTheClockOrOneAboveTheGreatestOfOurs) {
    // The greatest time of ours here ends in 5. The item "zzz" is not in our form and must not
    // count towards the greatest.
    const ItemInfos before = {item("/a", "01798588800000000005-0000000000000000"),
                              item("/b", "zzz")};
    // The clock, 1, is far behind, so the time is the one ending in 5 plus one. The random part
    // 255 is ff, padded with zeros to 16 digits.
    EXPECT_EQ("01798588800000000006-00000000000000ff", generationAfter(before, 1, 255));
    // This clock is already past the item ending in 5, so it is used as it is, with nothing added.
    EXPECT_EQ("01798588800000000009-0000000000000000", generationAfter(before, kToday + 9, 0));
    // At the top of the time part the random part is a step above the greatest there.
    EXPECT_EQ("18446744073709551615-0000010000000000", generationAfter({}, kTop, kTop));
}

// Random parts as different runs draw them, the extremes among them.
const std::uint64_t kUniques[] = {
    0, 1, 0x7fffffffffffffffULL, 0x8000000000000000ULL, 0x123456789abcdef0ULL, kTop};

// Once the time part cannot grow, only the random part can put a new item ahead. The step must be
// at least one even for a draw of 0, and must not run past ffffffffffffffff: above
// fffffffffffffffe that one value is all that is left.
TEST(SecretServiceOrder, AtTheTopOfTheRangeANewSetIsKeptWhateverItsRandomPart) {
    const struct {
        const char* what;
        ItemInfos before;
    } cases[] = {
        {"an outside item in the middle of the top",
         {item("/x", "18446744073709551615-8000000000000000")}},
        {"an outside item at the bottom of the top",
         {item("/x", "18446744073709551615-0000000000000000")}},
        {"an item one below the greatest", {item("/x", "18446744073709551615-fffffffffffffffe")}},
        {"a clock set far ahead", {item("/x", "18446744073709551614-ffffffffffffffff")}},
        {"the greatest of several at the top",
         {item("/x", "18446744073709551614-ffffffffffffffff"),
          item("/y", "18446744073709551615-00000000000000ff"),
          item("/z", "18446744073709551615-0000000000000005"), item("/w", "zzz")}},
    };
    // Each row meets each draw, as a step that is right for one random part could be nothing, or
    // wrap round, for another.
    for (const auto& c : cases)
        for (const std::uint64_t unique : kUniques) {
            // The clock of today is behind the greatest time in each row, so it cannot decide the
            // result. From 18446744073709551614 the time goes up by one and reaches the top.
            const std::string generation = generationAfter(c.before, kToday, unique);
            // The trace lasts for one turn of the inner loop and adds the row, the draw and the
            // generation to the message of a check that fails in it.
            SCOPED_TRACE(std::string(c.what) + ", random part " + std::to_string(unique) + ": " +
                         generation);
            EXPECT_TRUE(isOurGeneration(generation));
            ItemInfos after = c.before;
            // The new item's path sorts before every other: a tie would go against it.
            after.push_back(item("/new", generation));
            ASSERT_NE(nullptr, keptItem(after));
            EXPECT_EQ("/new", keptItem(after)->path);
            EXPECT_EQ(SetOutcome::Kept, judgeSet(c.before, after, generation));
        }
}

TEST(SecretServiceOrder, SetsInARowAtTheTopEachWinAndRunsThatMeetThereWriteApart) {
    // Many sets by turns after a clock set far ahead, each drawing the greatest step there is:
    // each one's item is kept over the last one's.
    ItemInfos held = {item("/x", "18446744073709551614-0123456789abcdef")};
    // The previous test expects a step of 0x10000000000, which is 2 to the 40th, for this draw
    // from an empty top. A thousand such steps come to about 2 to the 50th, far below the 2 to the
    // 64th values of the random part.
    for (int set = 0; set < 1000; ++set) {
        const std::string generation = generationAfter(held, kToday, kTop);
        // An assertion, not an expectation: each round builds on the generation of the last one,
        // so going on after a failure would only repeat it.
        ASSERT_TRUE(isOurGeneration(generation)) << "set " << set;
        ItemInfos after = held;
        after.push_back(item("/new", generation));
        ASSERT_EQ(SetOutcome::Kept, judgeSet(held, after, generation))
            << "set " << set << ": " << generation;
        // Only the winner is carried on, under the path "/x". That sorts after "/new", so in the
        // next round a tie would go to the old item and the set would fail.
        held = {item("/x", generation)};
    }
    // Two runs that find the same item at the top: their random parts keep them apart, and
    // both pass the item. A step of one would give both the same generation.
    const ItemInfos top = {item("/x", "18446744073709551615-8000000000000000")};
    for (const std::uint64_t unique : kUniques) {
        const std::string one = generationAfter(top, kToday, unique);
        // For the last draw, kTop, adding one wraps round to 0, which is well defined for an
        // unsigned type. The pairs are therefore neighbours, or the two extremes.
        const std::string other = generationAfter(top, kToday, unique + 1);
        // Neighbouring draws are the hardest to keep apart: a step that dropped the low bits of
        // the draw would make them equal.
        EXPECT_NE(one, other) << unique;
        // These are comparisons of text. They stand for the order of the numbers because both
        // generations have the same fixed width.
        EXPECT_LT(top.front().generation, one);
        EXPECT_LT(top.front().generation, other);
        // Both written, each judges the same search: one is kept, the other gave way to an
        // overlapping run, and neither to the item from before them.
        const ItemInfos after = {top.front(), item("/one", one), item("/other", other)};
        // Both runs are given the same list from before, since neither had seen the other's item
        // when it chose its generation.
        const SetOutcome first = judgeSet(top, after, one);
        const SetOutcome second = judgeSet(top, after, other);
        // Which run wins depends on the draws, so the test counts outcomes and names no winner.
        // Each comparison is a bool that adds 0 or 1.
        EXPECT_EQ(1, (first == SetOutcome::Kept) + (second == SetOutcome::Kept)) << unique;
        EXPECT_EQ(1, (first == SetOutcome::OverlapWon) + (second == SetOutcome::OverlapWon))
            << unique;
    }
}

// With both parts at their greatest there is no room for a step, and generationAfter answers with
// an empty string, which isOurGeneration refuses. A caller must check for it before it writes. In
// the second list the greatest item is not the first, so the whole list has to be looked at.
TEST(SecretServiceOrder, NothingPassesTheGreatestGenerationAndEverySetThereSaysSo) {
    const ItemInfos cases[] = {
        {item("/a", "18446744073709551615-ffffffffffffffff")},
        {item("/b", "01798588800000000000-0000000000000000"),
         item("/a", "18446744073709551615-ffffffffffffffff")},
    };
    for (const ItemInfos& before : cases)
        for (const std::uint64_t unique : kUniques)
            EXPECT_EQ("", generationAfter(before, kToday, unique)) << unique;
}

// The outcome follows from the item that is kept: the set's own gives Kept, one that was there
// before gives OldKept, one that was not gives OverlapWon, and an empty search gives Missing. It
// does not matter whether the set's own item is still there when another one is kept.
TEST(SecretServiceOrder, TheSetJudgesWhatItsLastSearchFound) {
    // The time ends in 2, between the old item's 1 and the later run's 3, so that either side of
    // it can be tested.
    const std::string mine = "01798588800000000002-0000000000000000";
    const ItemInfo old = item("/old", "01798588800000000001-0000000000000000");
    const ItemInfo later = item("/later", "01798588800000000003-0000000000000000");
    const ItemInfo top = item("/top", "18446744073709551615-ffffffffffffffff");
    const ItemInfo own = item("/mine", mine);
    const struct {
        const char* what;
        ItemInfos before, after;
        SetOutcome outcome;
    } cases[] = {
        {"only its own item", {old}, {own}, SetOutcome::Kept},
        {"its own beside the old", {old}, {old, own}, SetOutcome::Kept},
        {"a later run's item", {old}, {old, own, later}, SetOutcome::OverlapWon},
        {"a later run's item, its own gone", {}, {later}, SetOutcome::OverlapWon},
        {"an old item kept", {top}, {top, own}, SetOutcome::OldKept},
        {"an old item alone", {top}, {top}, SetOutcome::OldKept},
        {"nothing left", {old}, {}, SetOutcome::Missing},
    };
    for (const auto& c : cases) EXPECT_EQ(c.outcome, judgeSet(c.before, c.after, mine)) << c.what;
}

// The path breaks ties so that a set and a read choose the same item whatever order the search
// lists them in.
TEST(SecretServiceOrder, AmongEqualGenerationsTheGreaterPathIsKeptAndOutsideTextOrdersByItself) {
    // The list is a temporary that lives until the end of this statement, so the returned pointer
    // must not be stored for later use.
    EXPECT_EQ("/b", keptItem({item("/b", "g"), item("/a", "g")})->path);
    // The generation comes before the path: "zzz" wins although its path "/a" is the smallest of
    // the three.
    EXPECT_EQ("/a", keptItem({item("/a", "zzz"), item("/b", "abc"), item("/c", "")})->path);
    // An empty list gives null, so a caller must check the result before following it.
    EXPECT_EQ(nullptr, keptItem({}));
}

// The keyring is the path without its last part, and only for a path under the collection prefix
// with a keyring name and an item name that are both there. All else gives an empty string, which
// means that no keyring is known.
TEST(SecretServiceOrder, AnItemIsInTheKeyringThatItsPathNames) {
    const struct {
        const char* path;
        const char* keyring;
    } cases[] = {
        {"/org/freedesktop/secrets/collection/login/12",
         "/org/freedesktop/secrets/collection/login"},
        {"/org/freedesktop/secrets/collection/a/b", "/org/freedesktop/secrets/collection/a"},
        {"/org/freedesktop/secrets/collection/login", ""},  // a keyring, not an item
        {"/org/freedesktop/secrets/collection/login/", ""},
        {"/org/freedesktop/secrets/collection//12", ""},
        {"/org/freedesktop/secrets/aliases/default/12", ""},  // an alias moves: not a place
        {"/elsewhere/login/12", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.keyring, keyringOf(c.path)) << c.path;
}

// All the conditions must hold at once: one item and no more, the same user to the letter,
// unlocked, a generation in our form, and a path that names a keyring. The rows that expect false
// start from the good item and break one of them, or have no item at all.
TEST(SecretServiceOrder, ASetRewritesInPlaceOnlyTheOneUnlockedItemOfTheSameUser) {
    const std::string ours = "01798588800000000000-0123456789abcdef";
    const std::string path = "/org/freedesktop/secrets/collection/login/7";
    // Empty arguments stand for the usual generation and path, so a row names only what differs.
    // An item with an empty generation can therefore not be made with this helper.
    auto of = [&](const std::string& user, const std::string& generation = "", bool locked = false,
                  const std::string& where = "") {
        ItemInfo info = item(where.empty() ? path : where, generation.empty() ? ours : generation);
        info.user = user;
        info.locked = locked;
        return info;
    };
    const struct {
        const char* what;
        ItemInfos before;
        bool inPlace;
    } cases[] = {
        {"the one item of the user", {of("U")}, true},
        {"no item yet", {}, false},
        {"another user's item: a change of user", {of("V")}, false},
        {"a user ID that differs only in case", {of("u")}, false},
        {"a locked item", {of("U", "", true)}, false},
        {"two items of the user, as overlapping runs leave them",
         {of("U"), of("U", "01798588800000000001-0000000000000000", false, path + "8")},
         false},
        {"an item another program wrote, without our generation", {of("U", "other")}, false},
        {"an item whose path names no keyring",
         {of("U", "", false, "/org/freedesktop/secrets/aliases/default/7")},
         false},
    };
    for (const auto& c : cases) {
        const ItemInfo* chosen = rewrittenInPlace(c.before, "U");
        EXPECT_EQ(c.inPlace, chosen != nullptr) << c.what;
        if (chosen != nullptr) {
            // The addresses are compared, not the contents: the result points into the caller's
            // list, so it is valid only as long as that list is and stays unchanged.
            EXPECT_EQ(&c.before.front(), chosen) << c.what;
        }
    }
}

// A keyring known to hold a locked item is named first. Failing that, one that does not show its
// items is named, as it may hold some. A locked item found in no keyring shown still blocks: with
// only "Empty" there, "Empty" is named.
TEST(SecretServiceOrder, AClearIsKeptFromBeingWholeOnlyByALockedKeyringThatMayHoldWhatItClears) {
    using secret_service::blockingKeyring;
    using secret_service::LockedKeyring;
    const LockedKeyring other{"/c/other", "Other", true, {"/c/other/1", "/c/other/2"}};
    // This one shows its items and has none, so by itself it cannot block. The next one has an
    // empty list too, but its flag says that the list tells nothing.
    const LockedKeyring empty{"/c/empty", "Empty", true, {}};
    const LockedKeyring hidden{"/c/hidden", "Hidden", false, {}};
    const struct {
        const char* what;
        std::vector<LockedKeyring> keyrings;
        std::vector<std::string> lockedItems;
        const char* blocking;  // the label, or null
    } cases[] = {
        {"no locked keyring", {}, {}, nullptr},
        {"a locked keyring that holds none of them", {other}, {}, nullptr},
        {"a locked keyring that holds one of them", {empty, other}, {"/c/other/2"}, "Other"},
        {"an empty locked keyring", {empty}, {}, nullptr},
        {"a locked keyring that shows nothing", {other, hidden}, {}, "Hidden"},
        {"the one that holds it is named first", {hidden, other}, {"/c/other/1"}, "Other"},
        {"a locked item in no keyring shown", {empty}, {"/c/elsewhere/1"}, "Empty"},
    };
    for (const auto& c : cases) {
        const LockedKeyring* found = blockingKeyring(c.keyrings, c.lockedItems);
        // A null label cannot be compared as text, so the rows that expect no keyring have a
        // branch of their own.
        if (c.blocking == nullptr) {
            EXPECT_EQ(nullptr, found) << c.what;
        } else {
            // Ends the test on null, as the next line reads the label through the pointer.
            ASSERT_NE(nullptr, found) << c.what;
            EXPECT_EQ(c.blocking, found->label) << c.what;
        }
    }
}

}  // namespace
