#include "scripted_secret_service.h"

#include <algorithm>

#include "vault/bound.h"

namespace scripted {

using secret_service::describe;
using secret_service::Step;

const char* nameOf(Call call) {
    switch (call) {
        case Call::Open:
            return "Open";
        case Call::Ready:
            return "Ready";
        case Call::Renew:
            return "Renew";
        case Call::Turn:
            return "Turn";
        case Call::Write:
            return "Write";
        case Call::Rewrite:
            return "Rewrite";
        case Call::SearchItems:
            return "SearchItems";
        case Call::SearchPaths:
            return "SearchPaths";
        case Call::BeginSearch:
            return "BeginSearch";
        case Call::EndSearch:
            return "EndSearch";
        case Call::Remove:
            return "Remove";
        case Call::Unlock:
            return "Unlock";
        case Call::LockedKeyring:
            return "LockedKeyring";
        case Call::LockedKeyrings:
            return "LockedKeyrings";
        case Call::HasDefault:
            return "HasDefault";
        case Call::EveryLocked:
            return "EveryLocked";
        case Call::UnlockKeyrings:
            return "UnlockKeyrings";
        case Call::DefaultKeyring:
            return "DefaultKeyring";
    }
    return "?";
}

std::string World::add(const std::string& keyring, const std::string& system,
                       const std::string& user, const std::string& generation,
                       const std::string& secret, bool ours) {
    Item item;
    item.path = keyring + "/" + std::to_string(nextItem++);
    item.keyring = keyring;
    item.system = system;
    item.user = user;
    item.generation = generation;
    item.secret = secret;
    item.ours = ours;
    items.push_back(item);
    whole.push_back(user + ":" + secret);
    return item.path;
}

void World::remove(const std::string& path) {
    ++removedByOthers;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const Item& item) { return item.path == path; }),
                items.end());
}

Keyring* World::keyring(const std::string& path) {
    for (Keyring& k : keyrings)
        if (k.path == path) return &k;
    return nullptr;
}

std::vector<std::string> World::logonsOf(const std::string& system) const {
    std::vector<std::string> logons;
    for (const Item& item : items)
        if (item.ours && item.system == system) logons.push_back(item.user + ":" + item.secret);
    return logons;
}

bool Service::enter(Call call, Step step, Answer& answer) {
    ++calls_;
    const int nth = ++counts_[static_cast<std::size_t>(call)];
    trace_.emplace_back(nameOf(call));
    answer = Answer::AsService;
    for (const Event& event : script_) {
        if (event.atCall != 0 ? event.atCall != calls_ : event.call != call || event.nth != nth)
            continue;
        if (event.before) event.before(world_);
        answer = event.answer;
        current_ = event;
    }
    // A call after one that went unanswered is cancelled at once, until the flow resumes.
    if (timedOut_) return fail(step, Fault::TimedOut);
    if (world_.gone) return fail(step, Fault::ServiceGone, kServiceName);
    if (answer == Answer::TimeOut) return timeOut();
    if (answer == Answer::Refuse) return fail(step, current_.fault, "refused");
    return true;
}

bool Service::leave(Step step, Answer answer) {
    if (answer == Answer::ActTimeOut) return timeOut();
    if (answer == Answer::ActGone) {
        world_.gone = true;
        return fail(step, Fault::ServiceGone, kServiceName);
    }
    if (answer == Answer::ActRefuse || answer == Answer::WriteEmpty)
        return fail(step, current_.fault, "refused");
    return true;
}

bool Service::fail(Step step, Fault fault, const std::string& detail) {
    fault_ = fault;
    reason_ = describe(step, fault, detail, vaultBoundText());
    return false;
}

bool Service::timeOut() {
    timedOut_ = true;
    reason_ = secret_service::timeoutReason(vaultBoundText());
    return false;
}

void Service::changed() {
    if (!ownTurn_) ++outOfTurn_;
    if (!inChange_) ++outOfChange_;
}

bool Service::open(bool) {
    Answer answer;
    return enter(Call::Open, Step::Service, answer) && leave(Step::Service, answer);
}

bool Service::ready() {
    Answer answer;
    return enter(Call::Ready, Step::Session, answer) && leave(Step::Session, answer);
}

bool Service::renewSession() {
    Answer answer;
    return enter(Call::Renew, Step::Session, answer) && leave(Step::Session, answer);
}

bool Service::takeTurn() {
    Answer answer;
    if (!enter(Call::Turn, Step::Service, answer)) return false;
    if (world_.turnHeld && !world_.turnReleasedInTime) {
        reason_ = secret_service::turnHeldReason(vaultBoundText());
        return false;
    }
    world_.turnHeld = false;
    ownTurn_ = true;
    return leave(Step::Service, answer);
}

void Service::giveUpTurn() {
    trace_.emplace_back("GiveUpTurn");
    ownTurn_ = false;
}

void Service::changeBegins() {
    trace_.emplace_back("ChangeBegins");
    inChange_ = true;
}

void Service::changeEnds() {
    trace_.emplace_back("ChangeEnds");
    inChange_ = false;
}

bool Service::store(const NewItem& item, std::string_view password, const std::string& keyring,
                    bool replace, std::string& path, Answer answer) {
    changed();
    const std::string secret = answer == Answer::WriteEmpty ? "" : std::string(password);
    written_.push_back(item.generation);
    auto same = std::find_if(world_.items.begin(), world_.items.end(), [&](const Item& old) {
        return old.ours && old.keyring == keyring && old.system == item.system &&
               old.user == item.user && old.generation == item.generation;
    });
    if (replace && world_.replaces && same != world_.items.end()) {
        same->secret = secret;
        path = same->path;
        if (!secret.empty()) world_.whole.push_back(item.user + ":" + secret);
    } else {
        path = world_.add(keyring, item.system, item.user, item.generation, secret);
        // A logon without its password is no whole logon.
        if (secret.empty()) world_.whole.pop_back();
    }
    return leave(Step::Store, answer);
}

// What a service signals as a change of its keyrings: their items, and whether each is locked.
std::vector<std::string> World::shape() const {
    std::vector<std::string> shape;
    for (const Item& item : items) shape.push_back(item.path + " " + item.secret);
    for (const Keyring& keyring : keyrings)
        shape.push_back(keyring.path + (keyring.locked ? " locked" : " open"));
    return shape;
}

bool Service::write(const NewItem& item, std::string_view password) {
    keyringGone_ = false;
    promptDeclined_ = false;
    const std::vector<std::string> before = world_.shape();
    Answer answer;
    const bool entered = enter(Call::Write, Step::Store, answer);
    changedDuringWrite_ = world_.shape() != before;
    if (!entered) return false;
    if (world_.defaultKeyring.empty())
        return fail(Step::Store, Fault::PromptFailed, "no default collection");
    Keyring* keyring = world_.keyring(world_.defaultKeyring);
    if (keyring == nullptr) return fail(Step::Store, Fault::Other, "No such object");
    if (keyring->locked) {
        switch (world_.unlock) {
            case Prompt::Completes:
                keyring->locked = false;
                break;
            case Prompt::Dismissed:
                return fail(Step::Store, Fault::UnlockDismissed);
            case Prompt::NoAnswer:
                return fail(Step::Store, Fault::UnlockUnanswered);
            case Prompt::Vanishes:
                world_.gone = true;
                return fail(Step::Store, Fault::ServiceGone, kServiceName);
            default:
                return fail(Step::Store, Fault::Locked);
        }
    }
    if (world_.confirm == Prompt::Dismissed) return fail(Step::Store, Fault::Dismissed);
    if (world_.confirm == Prompt::NoAnswer) return fail(Step::Store, Fault::NotConfirmed);
    std::string path;
    return store(item, password, keyring->path, true, path, answer);
}

bool Service::rewrite(const NewItem& item, std::string_view password, const std::string& keyring,
                      std::string& path) {
    keyringGone_ = false;
    promptDeclined_ = false;
    Answer answer;
    if (!enter(Call::Rewrite, Step::Store, answer)) return false;
    Keyring* into = world_.keyring(keyring);
    if (into == nullptr) {
        keyringGone_ = true;
        return fail(Step::Store, Fault::Other, "No such object");
    }
    if (into->locked) return fail(Step::Store, Fault::Locked);
    const bool replacing =
        std::any_of(world_.items.begin(), world_.items.end(), [&](const Item& old) {
            return old.keyring == keyring && old.system == item.system && old.user == item.user &&
                   old.generation == item.generation;
        });
    if (replacing && world_.asksToReplace) {
        promptDeclined_ = true;
        return fail(Step::Store, Fault::NotConfirmed, "prompt declined");
    }
    return store(item, password, keyring, true, path, answer);
}

void Service::find(const Match& match, bool anySchema, Paths& unlocked, Paths& locked) {
    unlocked.clear();
    locked.clear();
    if (!world_.keyrings.empty() &&
        std::all_of(world_.keyrings.begin(), world_.keyrings.end(),
                    [](const Keyring& keyring) { return keyring.locked; }))
        searchedAllLocked_ = true;
    for (const Item& item : world_.items) {
        const Keyring* keyring = const_cast<World&>(world_).keyring(item.keyring);
        if (keyring == nullptr) continue;
        if (match.system != nullptr && item.system != *match.system) continue;
        if (match.generation != nullptr && item.generation != *match.generation) continue;
        if (!anySchema && !item.ours) continue;
        if (keyring->locked && !anySchema && world_.schemaHidesLocked) continue;
        (keyring->locked || item.locked ? locked : unlocked).push_back(item.path);
    }
}

bool Service::searchItems(const Match& match, ItemInfos& items) {
    items.clear();
    Answer answer;
    if (!enter(Call::SearchItems, Step::Search, answer)) return false;
    Paths unlocked, locked;
    find(match, false, unlocked, locked);
    for (const Paths* paths : {&unlocked, &locked})
        for (const std::string& path : *paths)
            for (const Item& item : world_.items)
                if (item.path == path)
                    items.push_back({item.path, item.user, item.generation, paths == &locked});
    if (!leave(Step::Search, answer)) {
        items.clear();
        return false;
    }
    return true;
}

bool Service::searchPaths(const Match& match, Paths& unlocked, Paths& locked) {
    Answer answer;
    unlocked.clear();
    locked.clear();
    if (!enter(Call::SearchPaths, Step::Search, answer)) return false;
    find(match, false, unlocked, locked);
    return leave(Step::Search, answer);
}

secret_service::Steps::Ticket Service::beginSearchPaths(const Match& match, bool anySchema) {
    // The service answers the search as it gets it; the answer is read at its end.
    Answer answer;
    searches_.emplace_back();
    searchAnswers_.push_back(Answer::AsService);
    if (enter(Call::BeginSearch, Step::Search, answer))
        find(match, anySchema, searches_.back().first, searches_.back().second);
    searchAnswers_.back() = timedOut_ ? Answer::TimeOut : answer;
    return searches_.size() - 1;
}

bool Service::endSearchPaths(Ticket search, Paths& unlocked, Paths& locked) {
    Answer answer;
    if (!enter(Call::EndSearch, Step::Search, answer)) return false;
    if (searchAnswers_.at(search) == Answer::TimeOut) return timeOut();
    if (searchAnswers_.at(search) == Answer::Refuse)
        return fail(Step::Search, current_.fault, "refused");
    unlocked = searches_.at(search).first;
    locked = searches_.at(search).second;
    return leave(Step::Search, answer);
}

bool Service::unlockItems(const Paths& locked, Paths& unlocked) {
    unlocked.clear();
    Answer answer;
    if (!enter(Call::Unlock, Step::Search, answer)) return false;
    unlocks_.push_back(locked);
    // One prompt for all of them: the unlock of a keyring where one of theirs is locked, else
    // the question whether this client may use them.
    bool keyringLocked = false;
    for (const std::string& path : locked)
        for (const Item& item : world_.items)
            if (item.path == path) {
                const Keyring* keyring = world_.keyring(item.keyring);
                keyringLocked = keyringLocked || (keyring != nullptr && keyring->locked);
            }
    switch (keyringLocked ? world_.unlock : world_.access) {
        case Prompt::Completes:
            for (const std::string& path : locked)
                for (Item& item : world_.items)
                    if (item.path == path) {
                        if (Keyring* keyring = world_.keyring(item.keyring))
                            keyring->locked = false;
                        item.locked = false;
                        unlocked.push_back(path);
                    }
            break;
        case Prompt::Refused:
            break;
        case Prompt::Dismissed:
            return fail(Step::Search,
                        keyringLocked ? Fault::UnlockDismissed : Fault::AccessDismissed);
        case Prompt::NoAnswer:
            return fail(Step::Search,
                        keyringLocked ? Fault::UnlockUnanswered : Fault::AccessUnanswered);
        case Prompt::Vanishes:
            world_.gone = true;
            return fail(Step::Search, Fault::ServiceGone, kServiceName);
        default:
            return fail(Step::Search, keyringLocked ? Fault::Locked : Fault::AccessNotAsked);
    }
    return leave(Step::Search, answer);
}

bool Service::removePaths(const Paths& unlocked, const Paths& locked, Paths& unconfirmed) {
    // As the session does: a locked item goes nowhere without a prompt, so nothing is sent.
    if (!locked.empty()) {
        reason_ = secret_service::lockedReason();
        return false;
    }
    Answer answer;
    if (!enter(Call::Remove, Step::Delete, answer)) return false;
    for (const std::string& path : unlocked) {
        changed();
        auto item = std::find_if(world_.items.begin(), world_.items.end(),
                                 [&](const Item& i) { return i.path == path; });
        const bool gone = item == world_.items.end();
        if ((gone && world_.goneRemovalUnconfirmed) || (!gone && world_.cannotRemove)) {
            if (unconfirmedDetail_.empty()) unconfirmedDetail_ = "No such method 'Delete'";
            unconfirmed.push_back(path);
            continue;
        }
        if (gone) continue;
        const Keyring* keyring = world_.keyring(item->keyring);
        if (item->locked || (keyring != nullptr && keyring->locked))
            return fail(Step::Delete, Fault::Locked);
        world_.items.erase(item);
    }
    return leave(Step::Delete, answer);
}

bool Service::lockedKeyring(std::string& label) {
    label.clear();
    Answer answer;
    if (!enter(Call::LockedKeyring, Step::Keyrings, answer)) return false;
    for (const Keyring& keyring : world_.keyrings)
        if (keyring.locked && label.empty()) label = keyring.label;
    return leave(Step::Keyrings, answer);
}

void Service::listLocked(std::vector<secret_service::LockedKeyring>& keyrings) const {
    keyrings.clear();
    for (const Keyring& keyring : world_.keyrings) {
        if (!keyring.locked) continue;
        secret_service::LockedKeyring locked{keyring.path, keyring.label, keyring.showsItems, {}};
        if (keyring.showsItems)
            for (const Item& item : world_.items)
                if (item.keyring == keyring.path) locked.items.push_back(item.path);
        keyrings.push_back(locked);
    }
}

bool Service::lockedKeyrings(std::vector<secret_service::LockedKeyring>& keyrings) {
    keyrings.clear();
    Answer answer;
    if (!enter(Call::LockedKeyrings, Step::Keyrings, answer)) return false;
    listLocked(keyrings);
    return leave(Step::Keyrings, answer);
}

bool Service::everyKeyringLocked(std::vector<secret_service::LockedKeyring>& keyrings,
                                 bool& every) {
    keyrings.clear();
    every = false;
    Answer answer;
    if (!enter(Call::EveryLocked, Step::Keyrings, answer)) return false;
    listLocked(keyrings);
    every = !keyrings.empty() && keyrings.size() == world_.keyrings.size();
    return leave(Step::Keyrings, answer);
}

bool Service::unlockKeyrings(const Paths& keyrings, Paths& unlocked) {
    unlocked.clear();
    Answer answer;
    if (!enter(Call::UnlockKeyrings, Step::Search, answer)) return false;
    switch (world_.unlock) {
        case Prompt::Completes:
            for (const std::string& path : keyrings)
                if (Keyring* keyring = world_.keyring(path)) {
                    keyring->locked = false;
                    unlocked.push_back(path);
                }
            break;
        case Prompt::Refused:
            break;
        case Prompt::Dismissed:
            return fail(Step::Search, Fault::UnlockDismissed);
        case Prompt::NoAnswer:
            return fail(Step::Search, Fault::UnlockUnanswered);
        default:
            return fail(Step::Search, Fault::Locked);
    }
    return leave(Step::Search, answer);
}

bool Service::defaultKeyring(std::string& path) {
    path.clear();
    Answer answer;
    if (!enter(Call::DefaultKeyring, Step::Search, answer)) return false;
    if (world_.keyring(world_.defaultKeyring) != nullptr) path = world_.defaultKeyring;
    return leave(Step::Search, answer);
}

bool Service::hasDefaultKeyring(bool& has) {
    Answer answer;
    if (!enter(Call::HasDefault, Step::Search, answer)) return false;
    has = !world_.defaultKeyring.empty() && world_.keyring(world_.defaultKeyring) != nullptr;
    return leave(Step::Search, answer);
}

void Service::resume() {
    trace_.emplace_back("Resume");
    timedOut_ = false;
}

}  // namespace scripted
