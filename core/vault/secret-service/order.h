// The order in which runs that overlap agree on the one item a system keeps, and the generation
// that a set gives its new item. Plain code over plain types, with no client library in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace secret_service {

// What a run needs to know of one item of a system.
struct ItemInfo {
    std::string path;
    std::string user;
    std::string generation;
    bool locked = false;
};
using ItemInfos = std::vector<ItemInfo>;

// A generation of the command's own form: 20 decimal digits of a time in nanoseconds no greater
// than the clock can give (so that text order is number order), "-", 16 lower-case hexadecimal
// digits. Any other text (another program's, or none) is not the command's.
bool isOurGeneration(const std::string& generation);

// The order in which every run picks the item that a system keeps: an item whose generation is
// not the command's comes before every one that is; then the greater generation, then the
// greater object path. Runs that overlap each remove every item below the greatest they see, so
// that when they have all ended exactly one item is left: the greatest one, which none of them
// removes. The item a set keeps and the item a read returns are both the greatest.
bool keptBefore(const ItemInfo& a, const ItemInfo& b);
// The item that the order keeps, or null for none.
const ItemInfo* keptItem(const ItemInfos& items);

// The generation of a set that starts at `nowNs` (the clock) among `items`: greater than that of
// every item of the command's form, so that a later run wins over an earlier one even when the
// clock went back, with `unique` keeping runs of the same nanosecond apart. Where the time part
// cannot grow (an item at the greatest time, a clock set far ahead), the random part is a random
// step above the greatest random part at that time. Empty when nothing of the command's form
// orders above an item (the greatest generation there is): no set can pass it.
std::string generationAfter(const ItemInfos& items, std::uint64_t nowNs, std::uint64_t unique);

// The keyring that a Secret Service keeps in memory only, for the session: what is in it is gone
// when the session ends.
inline constexpr const char* kSessionKeyring = "/org/freedesktop/secrets/collection/session";

// The keyring (collection) that holds the item at `itemPath`: the object path of its parent,
// as the Secret Service names items under their keyring. Empty for a path of another form.
std::string keyringOf(const std::string& itemPath);

// The item that a set of `user` rewrites in place, or null when the set writes a new item. A
// Secret Service that replaces on CreateItem replaces an item whose attributes include all of
// the new one's: written with exactly the attributes of the system's only item, generation and
// all, the item keeps its path and only its secret changes. That is the case only when the
// system has exactly that one item, unlocked, of the same user, with a generation of the
// command's form, in a keyring that its path names. Whether the service did replace it shows
// in the path that the write returns.
const ItemInfo* rewrittenInPlace(const ItemInfos& before, const std::string& user);

// What a set's search after its write says about it. `generation` is the set's own.
enum class SetOutcome {
    Kept,        // the set's new item is the one kept
    OverlapWon,  // an item that a run overlapping this one wrote is kept: a later set won
    OldKept,     // an item from before the set is kept: the set did not take effect
    Missing,     // the system has no item at all
};
SetOutcome judgeSet(const ItemInfos& before, const ItemInfos& after, const std::string& generation);

// A keyring (collection) that is locked, as a clear sees it.
struct LockedKeyring {
    std::string path;
    std::string label;
    // The paths of its items, as its Items property gives them while it is locked; `itemsShown`
    // is false when the service did not give them.
    bool itemsShown = false;
    std::vector<std::string> items;
};

// The locked keyring that keeps a clear from being whole, or null for none. `lockedItems` are the
// locked items that may be among what the clear removes. A keyring that holds one of them keeps
// it; one whose items the service does not show while it is locked may hold any, unseen. A
// locked keyring that shows its items and holds none of them holds nothing of the clear's.
const LockedKeyring* blockingKeyring(const std::vector<LockedKeyring>& keyrings,
                                     const std::vector<std::string>& lockedItems);

}  // namespace secret_service
