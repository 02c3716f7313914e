// Linux vault: the freedesktop Secret Service, reached through libsecret on the session bus.
//
// One item per system. Every operation runs in its own bounded session (session.h); a Secret
// Service that wants a prompt is refused at once, as nobody can answer one.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "orvcore/secret.h"
#include "vault/secret-service/items.h"
#include "vault/secret-service/library.h"
#include "vault/secret-service/session.h"
#include "vault/select_linux.h"
#include "vault/vault.h"

namespace secret_service {
namespace {

// Everything an operation needs before it talks to the vault. Empty on success, else the reason.
std::string prepare() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // No session bus is looked for elsewhere: a command must not launch one of its own.
    if (bus == nullptr || *bus == '\0')
        return std::string(
                   "no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set); ") +
               kNoBusHint + ".";
    return loadApi();
}

// "the user ID X", or how a logon without one is named.
std::string userPhrase(const std::string& user) {
    return user.empty() ? std::string("without a user ID") : "of the user " + user;
}

// The sentence that says what the keyring holds for a system after a set that failed: `now` is
// what a search found, `generation` marks the item of this run, `before` what the run found first.
std::string heldSentence(const ItemInfos& now, const std::string& generation,
                         const ItemInfos& before) {
    if (now.empty())
        return before.empty() ? "The system still has no default logon."
                              : "The system now has no default logon.";
    bool unchanged = now.size() == before.size();
    for (const ItemInfo& item : now) {
        bool found = false;
        for (const ItemInfo& old : before) found = found || old.path == item.path;
        unchanged = unchanged && found;
    }
    if (unchanged && now.size() == 1)
        return "The system keeps its default logon " + userPhrase(now.front().user) + ".";
    std::string sentence = "For this system the keyring now holds " + std::to_string(now.size()) +
                           (now.size() == 1 ? " default logon: " : " default logons: ");
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i > 0) sentence += i + 1 == now.size() ? " and " : ", ";
        sentence += now[i].generation == generation ? "the new one " : "one ";
        sentence += userPhrase(now[i].user);
    }
    return sentence + ".";
}

// The same when no search answers: what the run knows.
std::string uncertainSentence(const ItemInfos& before, const std::string& user, bool takenBack) {
    if (takenBack)
        return "The new default logon was taken back; what else the keyring holds for this system "
               "could not be found out.";
    std::string sentence =
        "What the keyring now holds for this system could not be found out: "
        "the new default logon " +
        userPhrase(user) + " may be stored";
    if (before.empty()) return sentence + ".";
    sentence += " beside what it held before (";
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i > 0) sentence += ", ";
        sentence += "the logon " + userPhrase(before[i].user);
    }
    return sentence + ").";
}

std::string notRemovedReason(const std::string& detail) {
    return "the Secret Service did not remove a default logon, as it does not know the method "
           "that removes one (" +
           detail +
           "); use a Secret Service that does, such as "
           "gnome-keyring.";
}

// Whether any of `wanted` is still among the items that `attrs` finds.
bool anyLeft(Session& session, GHashTable* attrs, const Paths& wanted, std::size_t& left) {
    Paths unlocked, locked;
    if (!session.searchPaths(attrs, unlocked, locked)) return false;
    left = 0;
    for (const Paths* now : {&unlocked, &locked})
        for (const std::string& path : *now)
            if (std::find(wanted.begin(), wanted.end(), path) != wanted.end()) ++left;
    return true;
}

class SecretServiceVault final : public Vault {
public:
    StoreResult store(std::string_view system, std::string_view user,
                      std::string_view password) override {
        if (!isUtf8(system)) return notUtf8("system name");
        if (!isUtf8(user)) return notUtf8("user ID");
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);

        const std::string systemName(system);
        const std::string userId(user);
        const TablePtr bySystem = attributes(&systemName, nullptr);
        Session session;
        ItemInfos before;
        // The search goes out while the encrypted session is being opened.
        if (!session.open() || !session.searchItems(bySystem.get(), before))
            return StoreResult::failure(session.reason());
        // A locked item could not be removed after the new one is written: refuse before.
        for (const ItemInfo& item : before)
            if (item.locked) return StoreResult::failure(kLockedReason);

        const std::string generation = nextGeneration(before);
        if (std::optional<StoreResult> failed =
                write(session, systemName, userId, generation, password, before))
            return *failed;

        // Every item of the system but the one that the order keeps goes: the other runs that
        // overlap this one keep the same item, whichever of them ends last.
        ItemInfos after;
        if (!session.searchItems(bySystem.get(), after))
            return takeBack(session, systemName, userId, generation, before, session.reason());
        const ItemInfo* kept = keptItem(after);
        Paths others, locked, unconfirmed;
        for (const ItemInfo& item : after)
            if (&item != kept) (item.locked ? locked : others).push_back(item.path);
        if (!session.removePaths(others, locked, unconfirmed))
            return takeBack(session, systemName, userId, generation, before, session.reason());
        std::size_t left = 0;
        if (!unconfirmed.empty()) {
            if (!anyLeft(session, bySystem.get(), unconfirmed, left))
                return takeBack(session, systemName, userId, generation, before, session.reason());
            if (left > 0)
                return takeBack(session, systemName, userId, generation, before,
                                notRemovedReason(session.unconfirmedDetail()));
        }
        return StoreResult::success();
    }

    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) override {
        logon.reset();
        if (!isUtf8(system)) return notUtf8("system name");
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);

        const std::string systemName(system);
        Session session;
        ItemList items;
        const TablePtr bySystem = attributes(&systemName, nullptr);
        if (!session.open() || !session.ready() ||
            !session.searchWithSecrets(bySystem.get(), items))
            return StoreResult::failure(session.reason());

        // A system has one item; while runs that set it overlap it may have more for a moment,
        // and the one that counts is the one they keep.
        SecretItem* newest = nullptr;
        ItemInfo newestInfo;
        for (GList* l = items.get(); l != nullptr; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            ItemInfo info;
            info.path = api().g_dbus_proxy_get_object_path(reinterpret_cast<GDBusProxy*>(item));
            info.generation = attributeOf(item, "generation");
            if (newest == nullptr || keptBefore(newestInfo, info)) {
                newest = item;
                newestInfo = std::move(info);
            }
        }
        if (newest == nullptr) return StoreResult::success();
        // The search goes on past an unlock it could not make; the item then has no secret.
        if (api().secret_item_get_locked(newest)) return StoreResult::failure(kLockedReason);

        const ValuePtr value(api().secret_item_get_secret(newest));
        if (!value)
            return StoreResult::failure(
                "the Secret Service gave no password for the default logon; check that the "
                "keyring is unlocked.");
        gsize size = 0;
        const gchar* bytes = api().secret_value_get(value.get(), &size);
        DefaultLogon found;
        found.user = attributeOf(newest, "user");
        found.password.assign(bytes, size);
        // The value is libsecret's, but the memory is ours to clear now that the bytes moved on.
        wipeSecret(const_cast<gchar*>(bytes), size);
        logon.emplace(std::move(found));
        return StoreResult::success();
    }

    StoreResult remove(std::string_view system) override {
        // A name that cannot be stored has nothing stored under it.
        if (!isUtf8(system)) return StoreResult::success();
        const std::string systemName(system);
        return removeMatching(&systemName);
    }

    StoreResult removeAll() override { return removeMatching(nullptr); }

private:
    static StoreResult notUtf8(const char* what) {
        return StoreResult::failure(std::string("the ") + what +
                                    " is not UTF-8 text, which the Secret Service requires; "
                                    "type it in a UTF-8 locale.");
    }

    // Writes the new item of a set. Empty when it is written, else what the set reports.
    static std::optional<StoreResult> write(Session& session, const std::string& system,
                                            const std::string& user, const std::string& generation,
                                            std::string_view password, const ItemInfos& before) {
        // Until the encrypted session is open nothing is sent that could write.
        if (!session.ready()) return StoreResult::failure(session.reason());
        if (session.store(system, user, generation, password)) return std::nullopt;
        // A refusal wrote nothing; a call that timed out may have written all the same.
        if (session.timedOut())
            return takeBack(session, system, user, generation, before, session.reason());
        const std::string reason = session.reason();
        bool hasDefault = true;
        if (reason != kLockedReason || !session.hasDefaultKeyring(hasDefault))
            return StoreResult::failure(reason);
        if (!hasDefault) return StoreResult::failure(kNoKeyringReason);
        // gnome-keyring now and then asks for a prompt to store while another run clears at the
        // same moment, though no keyring is locked. Nothing was written then: once more.
        std::string lockedLabel;
        if (!session.lockedKeyring(lockedLabel)) return StoreResult::failure(session.reason());
        if (!lockedLabel.empty()) return StoreResult::failure(reason);
        if (session.store(system, user, generation, password)) return std::nullopt;
        if (session.timedOut())
            return takeBack(session, system, user, generation, before, session.reason());
        return StoreResult::failure(session.reason());
    }

    // After a step of a set failed or timed out: removes the item that this run may have written,
    // within one more bound, and says in the reason what the keyring then holds for the system.
    // Should the keyring hold exactly the new logon after all, the set has succeeded.
    static StoreResult takeBack(Session& session, const std::string& system,
                                const std::string& user, const std::string& generation,
                                const ItemInfos& before, const std::string& cause) {
        session.resume();
        const TablePtr bySystem = attributes(&system, nullptr);
        // When the new item is the one the order keeps and nothing the system held before this
        // run is left, there is nothing to go back to: the runs that overlapped this one have
        // removed, or are removing, their own items in its favour, and taking it back would
        // leave the system with no logon at all. The set then finishes instead, and reports what
        // the system holds.
        ItemInfos found;
        if (session.searchItems(bySystem.get(), found)) {
            const ItemInfo* kept = keptItem(found);
            const bool beforeLeft =
                std::any_of(found.begin(), found.end(), [&](const ItemInfo& item) {
                    return std::any_of(before.begin(), before.end(),
                                       [&](const ItemInfo& old) { return old.path == item.path; });
                });
            if (kept != nullptr && kept->generation == generation && !beforeLeft)
                return finish(session, bySystem.get(), found, *kept, generation, before, cause);
        }
        const TablePtr mine = attributes(&system, nullptr, &generation);
        Paths unlocked, locked, unconfirmed;
        std::size_t left = 1;
        const bool takenBack =
            session.searchPaths(mine.get(), unlocked, locked) &&
            session.removePaths(unlocked, locked, unconfirmed) &&
            (unconfirmed.empty() || (anyLeft(session, mine.get(), unconfirmed, left) && left == 0));
        ItemInfos now;
        if (!session.searchItems(bySystem.get(), now))
            return StoreResult::failure(cause + " " + uncertainSentence(before, user, takenBack));
        if (now.size() == 1 && now.front().generation == generation && !now.front().locked)
            return StoreResult::success();
        return StoreResult::failure(cause + " " + heldSentence(now, generation, before));
    }

    // The set's new item is kept and nothing from before this run is left: removes the system's
    // other items, those of runs that overlapped this one, and reports what the system holds.
    static StoreResult finish(Session& session, GHashTable* bySystem, const ItemInfos& found,
                              const ItemInfo& kept, const std::string& generation,
                              const ItemInfos& before, const std::string& cause) {
        Paths others, locked, unconfirmed;
        for (const ItemInfo& item : found)
            if (&item != &kept) (item.locked ? locked : others).push_back(item.path);
        if (!others.empty() || !locked.empty()) session.removePaths(others, locked, unconfirmed);
        ItemInfos now;
        if (!session.searchItems(bySystem, now))
            return StoreResult::failure(cause + " " + uncertainSentence(before, kept.user, false));
        if (now.size() == 1 && now.front().generation == generation && !now.front().locked)
            return StoreResult::success();
        return StoreResult::failure(cause + " " + heldSentence(now, generation, before));
    }

    // Removes every item of our schema, or only those of one system. Succeeds only when none of
    // the items it found is left.
    static StoreResult removeMatching(const std::string* system) {
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);
        Session session;
        std::string lockedLabel;
        const TablePtr attrs = attributes(system, nullptr);
        if (!session.open(false)) return StoreResult::failure(session.reason());
        // The search goes out together with the questions whether a keyring is locked.
        Session::Pending search = session.beginSearchPaths(attrs.get());
        if (!session.lockedKeyring(lockedLabel)) return StoreResult::failure(session.reason());
        if (!lockedLabel.empty())
            return StoreResult::failure(
                "the keyring \"" + lockedLabel +
                "\" is locked, and the default logons in it can "
                "be neither found nor removed without the prompt that unlocks it, which this "
                "command cannot answer; unlock the keyring (for example by logging in to the "
                "desktop session) and try again.");

        Paths unlocked, locked, unconfirmed;
        if (!session.endSearchPaths(search, unlocked, locked))
            return StoreResult::failure(session.reason());
        const bool sent = session.removePaths(unlocked, locked, unconfirmed);
        if (sent && unconfirmed.empty()) return StoreResult::success();
        const std::string cause =
            sent ? notRemovedReason(session.unconfirmedDetail()) : session.reason();

        // What is left of what this run set out to remove, found within one more bound.
        session.resume();
        Paths wanted = unlocked;
        wanted.insert(wanted.end(), locked.begin(), locked.end());
        std::size_t left = 0;
        if (!anyLeft(session, attrs.get(), wanted, left))
            return StoreResult::failure(
                cause + (system != nullptr
                             ? " Whether the system keeps its default logon could not be found out."
                             : " Which default logons are left could not be found out."));
        if (left == 0) return StoreResult::success();
        if (system != nullptr)
            return StoreResult::failure(
                cause + (left == 1 ? std::string(" The system keeps its default logon.")
                                   : " " + std::to_string(left) +
                                         " default logons of the system are left."));
        return StoreResult::failure(cause + " " + std::to_string(left) + " of the " +
                                    std::to_string(wanted.size()) +
                                    " default logons found are left.");
    }
};

}  // namespace
}  // namespace secret_service

std::unique_ptr<Vault> makeSecretServiceVault() {
    return std::make_unique<secret_service::SecretServiceVault>();
}