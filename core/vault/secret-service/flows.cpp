#include "vault/secret-service/flows.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "vault/clear_all_reason.h"
#include "vault/sentence.h"

namespace secret_service {
namespace {

// The turn that a flow asks for, given up however the flow ends (even when it was not given).
class Turn {
public:
    explicit Turn(Steps& steps) : steps_(steps) {}
    ~Turn() { steps_.giveUpTurn(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    Steps& steps_;
};

// The stretch of a flow that changes the vault: from its first write or removal to its end.
class Change {
public:
    explicit Change(Steps& steps) : steps_(steps) {}
    ~Change() {
        if (begun_) steps_.changeEnds();
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    void begin() {
        if (begun_) return;
        begun_ = true;
        steps_.changeBegins();
    }

private:
    Steps& steps_;
    bool begun_ = false;
};

// Asks for the items at `locked`, which a search by the command's schema found locked for this
// client, in one call: a locked keyring's, or, while their keyring is open, those that KeePassXC
// keeps from every client but the one that made them until its user allows it. Those the
// service unlocks move to `unlocked`. Empty when none is left locked, else the reason.
std::optional<std::string> unlock(Steps& steps, Paths& unlocked, Paths& locked) {
    if (locked.empty()) return std::nullopt;
    Paths given;
    if (!steps.unlockItems(locked, given)) return steps.reason();
    Paths still;
    for (const std::string& path : locked)
        (std::find(given.begin(), given.end(), path) != given.end() ? unlocked : still)
            .push_back(path);
    locked = still;
    if (!locked.empty()) return accessDeniedReason();
    return std::nullopt;
}
std::optional<std::string> unlock(Steps& steps, ItemInfos& items) {
    Paths unlocked, locked;
    for (const ItemInfo& item : items)
        if (item.locked) locked.push_back(item.path);
    std::optional<std::string> failed = unlock(steps, unlocked, locked);
    for (ItemInfo& item : items)
        if (std::find(unlocked.begin(), unlocked.end(), item.path) != unlocked.end())
            item.locked = false;
    return failed;
}

// Whether any of `wanted` is still among the items that `match` finds; `found` gets what the
// search found.
bool anyLeft(Steps& steps, const Match& match, const Paths& wanted, std::size_t& left,
             Paths& found) {
    Paths locked;
    if (!steps.searchPaths(match, found, locked)) return false;
    found.insert(found.end(), locked.begin(), locked.end());
    left = 0;
    for (const std::string& path : found)
        if (std::find(wanted.begin(), wanted.end(), path) != wanted.end()) ++left;
    return true;
}
bool anyLeft(Steps& steps, const Match& match, const Paths& wanted, std::size_t& left) {
    Paths found;
    return anyLeft(steps, match, wanted, left, found);
}

// Whether the items of `wanted` that a search no longer `found` are gone; `left` grows by those
// still in a keyring locked since. A search by the schema does not list the items of a locked
// keyring, and a removal there fails: a keyring locked between the first search and the removal
// keeps them out of its sight. The keyring lists them in its items where its service shows them
// while it is locked; one that shows none may hold any, and what is left cannot be known.
bool lockedLeft(Steps& steps, const Paths& wanted, const Paths& found, std::size_t& left) {
    std::vector<LockedKeyring> keyrings;
    if (!steps.lockedKeyrings(keyrings)) return false;
    for (const std::string& path : wanted) {
        if (std::find(found.begin(), found.end(), path) != found.end()) continue;
        for (const LockedKeyring& keyring : keyrings) {
            if (keyring.path != keyringOf(path)) continue;
            if (!keyring.itemsShown || keyring.items.empty()) return false;
            if (std::find(keyring.items.begin(), keyring.items.end(), path) != keyring.items.end())
                ++left;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> openKeyrings(Steps& steps, bool clearing) {
    std::vector<LockedKeyring> keyrings;
    bool every = false;
    if (!steps.everyKeyringLocked(keyrings, every)) return steps.reason();
    if (!every) return std::nullopt;
    Paths paths, unlocked;
    for (const LockedKeyring& keyring : keyrings) paths.push_back(keyring.path);
    const std::string& label = keyrings.front().label;
    const auto named = [&] { return clearing ? lockedKeyringReason(label) : lockedReason(label); };
    // Without a display the prompt is not run, and the keyring stays locked.
    if (!steps.unlockKeyrings(paths, unlocked))
        return !steps.timedOut() && steps.fault() == Fault::Locked ? named() : steps.reason();
    if (unlocked.empty()) return named();
    return std::nullopt;
}

namespace {

// Whether `now` holds the same items as `before`.
bool sameItems(const ItemInfos& now, const ItemInfos& before) {
    return now.size() == before.size() &&
           std::all_of(now.begin(), now.end(), [&](const ItemInfo& item) {
               return std::any_of(before.begin(), before.end(),
                                  [&](const ItemInfo& old) { return old.path == item.path; });
           });
}

// One set: the steps' answers and what the run knows so far.
class SetFlow {
public:
    SetFlow(Steps& steps, const std::string& system, const std::string& user,
            std::string_view password, const Generations& generations)
        : steps_(steps),
          system_(system),
          user_(user),
          password_(password),
          generations_(generations),
          bySystem_{&system_, nullptr} {}

    StoreResult run();

private:
    std::optional<StoreResult> write(const std::string& generation, const ItemInfo* rewritten,
                                     const std::string& keyring, std::string& path);
    bool send(const std::string& generation, const std::string& keyring, std::string& path);
    StoreResult set(const std::string& path);
    std::optional<StoreResult> again(const std::string& generation, const ItemInfo* rewritten,
                                     const std::string& keyring, std::string& path,
                                     const std::string& cause);
    bool asBefore(const std::string& generation);
    StoreResult unanswered(const std::string& generation, const ItemInfo* rewritten);
    StoreResult refused(const std::string& generation, const ItemInfo* rewritten,
                        const std::string& cause);
    bool removeMine(const std::string& generation, bool& found);
    StoreResult takeBack(const std::string& generation, const std::string& cause);
    std::string held(const ItemInfos& now, const std::string& generation, bool takenBack);
    StoreResult finish(const ItemInfos& found, const ItemInfo& kept, const std::string& generation,
                       const std::string& cause);

    Steps& steps_;
    const std::string& system_;
    const std::string& user_;
    std::string_view password_;
    const Generations& generations_;
    const Match bySystem_;
    // What the first search found: the items from before this run.
    ItemInfos before_;
    // The write was made once more in a new encrypted session.
    bool renewed_ = false;
};

StoreResult SetFlow::run() {
    // The search goes out while the encrypted session is being opened.
    const Turn turn(steps_);
    if (!steps_.open(true) || !steps_.takeTurn()) return StoreResult::failure(steps_.reason());
    if (std::optional<std::string> locked = openKeyrings(steps_, false))
        return StoreResult::failure(*locked);
    if (!steps_.searchItems(bySystem_, before_)) return StoreResult::failure(steps_.reason());
    // A locked item could not be rewritten, nor removed after the new one is written: it is
    // asked for before, and the set refuses while any stays locked.
    if (std::optional<std::string> refused = unlock(steps_, before_))
        return StoreResult::failure(*refused);

    // The system's one item of this user is rewritten in place where the service replaces it:
    // the same item with the new secret, which leaves nothing else to remove. Whether the
    // service did so shows in the path it gives back.
    const ItemInfo* rewritten = rewrittenInPlace(before_, user_);
    // An item in the session keyring is in memory only, and the system's one logon would go
    // with the session: unless the default alias names that keyring itself, the set writes a
    // new item where the default alias points, and the one in memory goes as any other.
    if (rewritten != nullptr && keyringOf(rewritten->path) == kSessionKeyring) {
        std::string into;
        if (!steps_.defaultKeyring(into)) return StoreResult::failure(steps_.reason());
        if (into != kSessionKeyring) rewritten = nullptr;
    }

    Change change(steps_);
    change.begin();
    std::string generation = rewritten != nullptr ? rewritten->generation : generations_(before_);
    std::string path;
    std::optional<StoreResult> failed =
        write(generation, rewritten, rewritten != nullptr ? keyringOf(rewritten->path) : "", path);
    if (failed && rewritten != nullptr && (steps_.keyringGone() || steps_.promptDeclined())) {
        // The item's keyring went, and the item with it, since the search, or the service would
        // rewrite it only once its user allowed it: nothing was written, and the set writes a
        // new item into the default keyring instead, as for a change of user.
        rewritten = nullptr;
        generation = generations_(before_);
        failed = write(generation, nullptr, "", path);
    }
    if (failed) return *failed;

    // The system's only item, rewritten where it was, is all the system holds: no search after
    // it could find anything to remove. Runs of the command take turns while they change the
    // vault, so none of them has written an item of the system since the first search; and an
    // item that another program writes beside a run is settled by the order, by whichever run
    // of the command changes the system next and by every read, as when it comes after a run.
    if (rewritten != nullptr && path == rewritten->path) return set(path);

    // Every item of the system but the one that the order keeps goes: the other runs that
    // overlap this one keep the same item, whichever of them ends last.
    ItemInfos after;
    if (!steps_.searchItems(bySystem_, after)) return takeBack(generation, steps_.reason());
    if (rewritten != nullptr && path != rewritten->path &&
        std::any_of(after.begin(), after.end(),
                    [&](const ItemInfo& item) { return item.path == rewritten->path; })) {
        // The service wrote a new item beside the one it was to replace, with the same
        // attributes: only a new generation tells the new logon from the old one.
        generation = generations_(after);
        if (std::optional<StoreResult> again = write(generation, nullptr, "", path)) return *again;
        if (!steps_.searchItems(bySystem_, after)) return takeBack(generation, steps_.reason());
    }
    // A new item where the one to rewrite was, and that one is gone: another run removed it
    // meanwhile, and this run's write made it anew. The order decides as for any new item.
    const ItemInfo* kept = keptItem(after);
    const SetOutcome outcome = judgeSet(before_, after, generation);
    Paths others, locked, unconfirmed;
    for (const ItemInfo& item : after)
        if (&item != kept) (item.locked ? locked : others).push_back(item.path);
    // An item that another run wrote meanwhile is locked for this one where the service asks
    // its user for every item another client made.
    if (std::optional<std::string> refused = unlock(steps_, others, locked))
        return takeBack(generation, *refused);
    if (!steps_.removePaths(others, locked, unconfirmed))
        return takeBack(generation, steps_.reason());
    std::size_t left = 0;
    if (!unconfirmed.empty()) {
        if (!anyLeft(steps_, bySystem_, unconfirmed, left))
            return takeBack(generation, steps_.reason());
        if (left > 0) return takeBack(generation, notRemovedReason(steps_.unconfirmedDetail()));
    }
    // An item from before this run orders after the new one, which has just gone in its favour:
    // the system keeps its old logon, and the set says so.
    if (outcome == SetOutcome::OldKept) {
        ItemInfos now;
        const bool known = steps_.searchItems(bySystem_, now);
        return StoreResult::failure(outrankedReason(system_, kept->generation) + " " +
                                    (known ? heldSentence(now, generation, before_)
                                           : uncertainSentence(before_, user_, false)));
    }
    return outcome == SetOutcome::Kept && kept != nullptr ? set(kept->path)
                                                          : StoreResult::success();
}

// The success of a set whose item is at `path`: with a notice where that is in the keyring that
// the service keeps in memory only.
StoreResult SetFlow::set(const std::string& path) {
    if (keyringOf(path) == kSessionKeyring) return StoreResult::success(sessionOnlyNotice());
    return StoreResult::success();
}

// Sends the item of this run's `generation` into `keyring` (empty for the default one).
bool SetFlow::send(const std::string& generation, const std::string& keyring, std::string& path) {
    const NewItem item{system_, user_, generation};
    path.clear();
    if (keyring.empty()) return steps_.write(item, password_);
    return steps_.rewrite(item, password_, keyring, path);
}

// Writes the item of the set into `keyring` (empty for the default one), `rewritten` being the
// item it is to replace in place, if any; `path` is where the service put it. Empty when it is
// written, else what the set reports.
std::optional<StoreResult> SetFlow::write(const std::string& generation, const ItemInfo* rewritten,
                                          const std::string& keyring, std::string& path) {
    // Until the encrypted session is open nothing is sent that could write.
    if (!sessionReady(steps_)) return StoreResult::failure(steps_.reason());
    // Nothing the command can write orders above the system's greatest item: every set fails
    // the same way, before it writes.
    if (generation.empty()) return StoreResult::failure(unpassableReason(system_, before_));
    if (send(generation, keyring, path)) return std::nullopt;
    // A call that timed out may have written all the same, and so may one that was refused, or
    // one whose service ended before it answered.
    if (steps_.timedOut() || steps_.fault() == Fault::ServiceGone)
        return unanswered(generation, rewritten);
    const std::string reason = steps_.reason();
    const Fault fault = steps_.fault();
    if (fault == Fault::SessionLost && !renewed_)
        return again(generation, rewritten, keyring, path, reason);
    // The keyring of an item to rewrite in place went with the item: the caller writes anew.
    if (rewritten != nullptr && (steps_.keyringGone() || steps_.promptDeclined()))
        return StoreResult::failure(reason);
    // A lock, or a prompt that did not give its result: is there a keyring to store in?
    const bool prompted = fault == Fault::Locked || fault == Fault::Dismissed ||
                          fault == Fault::PromptFailed || fault == Fault::UnlockDismissed ||
                          fault == Fault::UnlockUnanswered || fault == Fault::NotConfirmed;
    bool hasDefault = true;
    if (!prompted || !steps_.hasDefaultKeyring(hasDefault))
        return refused(generation, rewritten, reason);
    if (!hasDefault) return refused(generation, rewritten, noKeyringReason());
    // gnome-keyring now and then asks for a prompt to store while another run clears at the same
    // moment, though no keyring is locked, and a service may dismiss a prompt by itself when
    // what it was about changes while it runs. Nothing was written then: once more, but only
    // where no person refused. A person's dismissal is final, and so is a prompt that nobody
    // answered. The two are told apart by what the service did: where it could not run its
    // prompt, or none was run, nobody was asked; where it dismissed the prompt while it said
    // that its keyrings changed (an item or a keyring created, changed or deleted), the
    // dismissal was its own. A person's refusal leaves the keyrings as they were.
    std::vector<LockedKeyring> keyrings;
    if (!steps_.lockedKeyrings(keyrings)) return refused(generation, rewritten, steps_.reason());
    // The keyring that the write met locked is named where it can only be that one.
    if (fault == Fault::Locked && keyrings.size() == 1)
        return refused(generation, rewritten, lockedReason(keyrings.front().label));
    const bool nobodyAsked = fault == Fault::PromptFailed || fault == Fault::Locked;
    const bool withdrawn = (fault == Fault::Dismissed || fault == Fault::UnlockDismissed) &&
                           steps_.changedDuringWrite();
    if (!keyrings.empty() || !(nobodyAsked || withdrawn))
        return refused(generation, rewritten, reason);
    if (send(generation, keyring, path)) return std::nullopt;
    if (steps_.timedOut()) return unanswered(generation, rewritten);
    return refused(generation, rewritten, steps_.reason());
}

// kwalletd now and then refuses a secret as sent in a session it cannot find, one that it opened
// for this run a moment before (about one write in a hundred); in a new session the write goes
// through. Such a refusal of a new item leaves the item, without its secret: it is taken back
// first, within one more bound, and the write is made once more only where the system then
// holds just what it held before the run, as though the run had begun again. An item rewritten
// in place keeps its secret from before (kwalletd leaves it so), and the same rewrite in a new
// session makes it whole either way. Once only: a second refusal is reported as any refusal.
std::optional<StoreResult> SetFlow::again(const std::string& generation, const ItemInfo* rewritten,
                                          const std::string& keyring, std::string& path,
                                          const std::string& cause) {
    renewed_ = true;
    if (rewritten == nullptr && !asBefore(generation)) return refused(generation, rewritten, cause);
    if (!steps_.renewSession()) {
        if (steps_.timedOut()) return unanswered(generation, rewritten);
        return refused(generation, rewritten, steps_.reason());
    }
    if (send(generation, keyring, path)) return std::nullopt;
    if (steps_.timedOut() || steps_.fault() == Fault::ServiceGone)
        return unanswered(generation, rewritten);
    return refused(generation, rewritten, steps_.reason());
}

// Takes back the item of this run's `generation` that a refused write may have left, within one
// more bound: whether the system then holds just the items from before the run.
bool SetFlow::asBefore(const std::string& generation) {
    steps_.resume();
    bool found = false;
    ItemInfos now;
    return removeMine(generation, found) && steps_.searchItems(bySystem_, now) &&
           sameItems(now, before_);
}

// A write that the service refused may have written all the same: kwalletd now and then creates
// the item and then refuses the call, leaving the item without its password. An item of this
// run's generation is taken back, within one more bound, and the reason says what the keyring
// then holds; the set never finishes with it, as its secret cannot be trusted. Where none is
// found (or the search fails) the refusal is reported as it came. An item `rewritten` in place
// has the generation of the logon from before: nothing of it is taken back.
StoreResult SetFlow::refused(const std::string& generation, const ItemInfo* rewritten,
                             const std::string& cause) {
    if (rewritten != nullptr) return StoreResult::failure(cause);
    steps_.resume();
    bool found = false;
    const bool takenBack = removeMine(generation, found);
    if (!found) return StoreResult::failure(cause);
    ItemInfos now;
    if (!steps_.searchItems(bySystem_, now))
        return StoreResult::failure(cause + " " + uncertainSentence(before_, user_, takenBack));
    return StoreResult::failure(cause + " " + held(now, generation, takenBack));
}

// Removes the items of this run's `generation`: true when none is left. `found` says whether a
// search found any (false too when the search failed).
bool SetFlow::removeMine(const std::string& generation, bool& found) {
    const Match mine{&system_, &generation};
    Paths unlocked, locked, unconfirmed;
    std::size_t left = 1;
    found = false;
    if (!steps_.searchPaths(mine, unlocked, locked)) return false;
    found = !unlocked.empty() || !locked.empty();
    return steps_.removePaths(unlocked, locked, unconfirmed) &&
           (unconfirmed.empty() || (anyLeft(steps_, mine, unconfirmed, left) && left == 0));
}

// A write that went unanswered may have gone through. A new item is taken back; an item
// rewritten in place is the system's logon, with the new password or the one before.
StoreResult SetFlow::unanswered(const std::string& generation, const ItemInfo* rewritten) {
    const std::string cause = steps_.reason();
    if (rewritten == nullptr) return takeBack(generation, cause);
    steps_.resume();
    ItemInfos now;
    if (!steps_.searchItems(bySystem_, now))
        return StoreResult::failure(cause + " " + uncertainSentence(before_, user_, false));
    if (now.size() == 1 && now.front().path == rewritten->path)
        return StoreResult::failure(cause + " " + rewriteUnknownSentence(user_));
    return StoreResult::failure(cause + " " + held(now, generation, false));
}

// After a step of a set failed or timed out: removes the item that this run may have written,
// within one more bound, and says in the reason what the keyring then holds for the system.
// Should the keyring hold exactly the new logon after all, the set has succeeded. (An item
// rewritten in place is the system's logon from before as much as this run's: a set that
// rewrote in place is done, and takes nothing back.)
StoreResult SetFlow::takeBack(const std::string& generation, const std::string& cause) {
    steps_.resume();
    // When the new item is the one the order keeps and nothing the system held before this run
    // is left, there is nothing to go back to: the runs that overlapped this one have removed,
    // or are removing, their own items in its favour, and taking it back would leave the system
    // with no logon at all. The set then finishes instead, and reports what the system holds.
    ItemInfos found;
    if (steps_.searchItems(bySystem_, found)) {
        const ItemInfo* kept = keptItem(found);
        const bool beforeLeft = std::any_of(found.begin(), found.end(), [&](const ItemInfo& item) {
            return std::any_of(before_.begin(), before_.end(),
                               [&](const ItemInfo& old) { return old.path == item.path; });
        });
        if (kept != nullptr && kept->generation == generation && !beforeLeft)
            return finish(found, *kept, generation, cause);
    }
    bool any = false;
    const bool takenBack = removeMine(generation, any);
    ItemInfos now;
    if (!steps_.searchItems(bySystem_, now))
        return StoreResult::failure(cause + " " + uncertainSentence(before_, user_, takenBack));
    if (now.size() == 1 && now.front().generation == generation && !now.front().locked)
        return StoreResult::success();
    return StoreResult::failure(cause + " " + held(now, generation, takenBack && any));
}

// The set's new item is kept and nothing from before this run is left: removes the system's
// other items, those of runs that overlapped this one, and reports what the system holds.
StoreResult SetFlow::finish(const ItemInfos& found, const ItemInfo& kept,
                            const std::string& generation, const std::string& cause) {
    Paths others, locked, unconfirmed;
    for (const ItemInfo& item : found)
        if (&item != &kept) (item.locked ? locked : others).push_back(item.path);
    if (!others.empty() || !locked.empty()) steps_.removePaths(others, locked, unconfirmed);
    ItemInfos now;
    if (!steps_.searchItems(bySystem_, now))
        return StoreResult::failure(cause + " " + uncertainSentence(before_, kept.user, false));
    if (now.size() == 1 && now.front().generation == generation && !now.front().locked)
        return StoreResult::success();
    return StoreResult::failure(cause + " " + held(now, generation, false));
}

// What the keyring holds for the system after a set that failed, as the search `now` shows it.
// While a keyring is locked, its items are out of every search's sight (gnome-keyring's, by the
// schema): what the system holds could not be found out, and the reason says so rather than
// name what the search happened to see. `takenBack`: this run's item was found and removed.
std::string SetFlow::held(const ItemInfos& now, const std::string& generation, bool takenBack) {
    std::string lockedLabel;
    if (!steps_.lockedKeyring(lockedLabel) || !lockedLabel.empty())
        return uncertainSentence(before_, user_, takenBack);
    return heldSentence(now, generation, before_);
}

}  // namespace

bool sessionReady(Steps& steps) {
    if (steps.ready()) return true;
    return steps.fault() == Fault::SessionRefused && steps.renewSession();
}

StoreResult setLogon(Steps& steps, const std::string& system, const std::string& user,
                     std::string_view password, const Generations& generations) {
    return SetFlow(steps, system, user, password, generations).run();
}

StoreResult clearLogons(Steps& steps, const std::string* system) {
    const Match match{system, nullptr};
    const Turn turn(steps);
    if (!steps.open(false) || !steps.takeTurn()) return StoreResult::failure(steps.reason());
    if (std::optional<std::string> locked = openKeyrings(steps, true))
        return StoreResult::failure(*locked);
    // The searches go out together with the questions whether a keyring is locked. The second,
    // by the system alone, also lists the items of a locked keyring that hold it, of any
    // program: a locked item's schema cannot be seen.
    // These questions are not openKeyrings' asked again to no end: they go out after the
    // searches, and the service has them after those, so that a keyring locked at any time
    // before a search shows here, where the first answer, given before the searches went out,
    // cannot show one locked since. Nor can the searches go out with the first questions,
    // which are there so that no search is sent to a keyring that would hold it until its
    // user unlocks it. One answer for both would not be exact: the clear asks twice.
    const Steps::Ticket search = steps.beginSearchPaths(match, false);
    Steps::Ticket bySystem = 0;
    if (system != nullptr) bySystem = steps.beginSearchPaths(match, true);
    std::vector<LockedKeyring> keyrings;
    if (!steps.lockedKeyrings(keyrings)) return StoreResult::failure(steps.reason());
    // A locked keyring that shows no item at all may hold any: a locked KeePassXC database
    // answers an empty list of items, as an empty locked gnome-keyring keyring does, and only
    // unlocking tells them apart. A clear beside one cannot know that it is whole.
    for (LockedKeyring& keyring : keyrings)
        if (keyring.items.empty()) keyring.itemsShown = false;
    Paths unlocked, locked, unconfirmed, anyUnlocked, anyLocked;
    if (!steps.endSearchPaths(search, unlocked, locked) ||
        (system != nullptr && !steps.endSearchPaths(bySystem, anyUnlocked, anyLocked)))
        return StoreResult::failure(steps.reason());
    // For every system, any item of a locked keyring may be one of them.
    if (system == nullptr)
        for (const LockedKeyring& keyring : keyrings)
            anyLocked.insert(anyLocked.end(), keyring.items.begin(), keyring.items.end());
    anyLocked.insert(anyLocked.end(), locked.begin(), locked.end());
    if (const LockedKeyring* blocking = blockingKeyring(keyrings, anyLocked))
        return StoreResult::failure(lockedKeyringReason(blocking->label));
    // The command's own items that are locked for this client in an open keyring are asked for,
    // before anything is removed; an item of another schema that the search by the system
    // found is none of the clear's.
    if (std::optional<std::string> failed = unlock(steps, unlocked, locked))
        return StoreResult::failure(*failed);
    Change change(steps);
    change.begin();
    const bool sent = steps.removePaths(unlocked, locked, unconfirmed);
    if (sent && unconfirmed.empty()) return StoreResult::success();
    const std::string cause = sent ? notRemovedReason(steps.unconfirmedDetail()) : steps.reason();

    // What is left of what this run set out to remove, found within one more bound.
    steps.resume();
    Paths wanted = unlocked;
    wanted.insert(wanted.end(), locked.begin(), locked.end());
    std::size_t left = 0;
    Paths found;
    const bool known = anyLeft(steps, match, wanted, left, found) &&
                       (left == wanted.size() || lockedLeft(steps, wanted, found, left));
    if (known && left == 0) return StoreResult::success();
    if (known && system == nullptr) {
        std::string said = cause;
        if (!said.empty() && said.back() == '.') said.pop_back();
        return StoreResult::failure(
            asSentence(partialClearAllReason(said, wanted.size() - left, {}, left)));
    }
    return StoreResult::failure(cause + " " +
                                leftSentence(system != nullptr, known, left, wanted.size()));
}

}  // namespace secret_service
