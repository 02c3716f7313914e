// Linux vault: the freedesktop Secret Service, reached through libsecret on the session bus.
//
// One item per system. Every operation runs in its own bounded session (session.h); a prompt
// that the service hands out is run where someone can answer it (prompt.h).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvcore/secret.h"
#include "vault/clear_all_reason.h"
#include "vault/secret-service/items.h"
#include "vault/secret-service/library.h"
#include "vault/secret-service/reasons.h"
#include "vault/secret-service/session.h"
#include "vault/select_linux.h"
#include "vault/vault.h"

namespace secret_service {
namespace {

// Everything an operation needs before it talks to the vault. Empty on success, else the reason.
std::string prepare() {
    // Where GDBus finds the session bus: DBUS_SESSION_BUS_ADDRESS, else the socket of the
    // user's session at $XDG_RUNTIME_DIR/bus (a systemd user session reached over SSH). No bus
    // is looked for anywhere else: a command must not launch one of its own.
    if (!hasBusAddress() && !hasRuntimeBus()) return noBusReason();
    return loadApi();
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
        if (!session.open() || !session.takeTurn() || !session.searchItems(bySystem.get(), before))
            return StoreResult::failure(session.reason());
        // A locked item could not be removed after the new one is written: refuse before.
        for (const ItemInfo& item : before)
            if (item.locked) return StoreResult::failure(lockedReason());

        // The system's one item of this user is rewritten in place where the service replaces
        // it: the same item with the new secret, which leaves nothing else to remove. Whether
        // the service did so shows in the path it gives back.
        const ItemInfo* rewritten = rewrittenInPlace(before, userId);
        std::string generation =
            rewritten != nullptr ? rewritten->generation : nextGeneration(before);
        std::string path;
        std::optional<StoreResult> failed =
            write(session, systemName, userId, generation, password, before, rewritten,
                  rewritten != nullptr ? keyringOf(rewritten->path) : "", path);
        if (failed && rewritten != nullptr && (session.keyringGone() || session.promptDeclined())) {
            // The item's keyring went, and the item with it, since the search, or the service
            // would rewrite it only once its user allowed it: nothing was written, and the set
            // writes a new item into the default keyring instead, as for a change of user.
            rewritten = nullptr;
            generation = nextGeneration(before);
            failed =
                write(session, systemName, userId, generation, password, before, nullptr, "", path);
        }
        if (failed) return *failed;

        // Every item of the system but the one that the order keeps goes: the other runs that
        // overlap this one keep the same item, whichever of them ends last.
        const ItemInfo* inPlace =
            rewritten != nullptr && path == rewritten->path ? rewritten : nullptr;
        ItemInfos after;
        if (!session.searchItems(bySystem.get(), after))
            return takeBack(session, systemName, userId, generation, before, session.reason(),
                            inPlace);
        if (rewritten != nullptr && path != rewritten->path &&
            std::any_of(after.begin(), after.end(),
                        [&](const ItemInfo& item) { return item.path == rewritten->path; })) {
            // The service wrote a new item beside the one it was to replace, with the same
            // attributes: only a new generation tells the new logon from the old one.
            generation = nextGeneration(after);
            if (std::optional<StoreResult> again = write(session, systemName, userId, generation,
                                                         password, before, nullptr, "", path))
                return *again;
            if (!session.searchItems(bySystem.get(), after))
                return takeBack(session, systemName, userId, generation, before, session.reason());
        }
        // A new item where the one to rewrite was, and that one is gone: another run removed it
        // meanwhile, and this run's write made it anew. The order decides as for any new item.
        const ItemInfo* kept = keptItem(after);
        const SetOutcome outcome = judgeSet(before, after, generation);
        Paths others, locked, unconfirmed;
        for (const ItemInfo& item : after)
            if (&item != kept) (item.locked ? locked : others).push_back(item.path);
        if (!session.removePaths(others, locked, unconfirmed))
            return takeBack(session, systemName, userId, generation, before, session.reason(),
                            inPlace);
        std::size_t left = 0;
        if (!unconfirmed.empty()) {
            if (!anyLeft(session, bySystem.get(), unconfirmed, left))
                return takeBack(session, systemName, userId, generation, before, session.reason(),
                                inPlace);
            if (left > 0)
                return takeBack(session, systemName, userId, generation, before,
                                notRemovedReason(session.unconfirmedDetail()), inPlace);
        }
        // An item from before this run orders after the new one, which has just gone in its
        // favour: the system keeps its old logon, and the set says so.
        if (outcome == SetOutcome::OldKept) {
            ItemInfos now;
            const bool known = session.searchItems(bySystem.get(), now);
            return StoreResult::failure(outrankedReason(systemName) + " " +
                                        (known ? heldSentence(now, generation, before)
                                               : uncertainSentence(before, userId, false)));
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
        std::vector<SecretItem*> listed;
        ItemInfos infos;
        for (GList* l = items.get(); l != nullptr; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            ItemInfo info;
            info.path = api().g_dbus_proxy_get_object_path(reinterpret_cast<GDBusProxy*>(item));
            info.generation = attributeOf(item, "generation");
            listed.push_back(item);
            infos.push_back(std::move(info));
        }
        const ItemInfo* kept = keptItem(infos);
        SecretItem* newest =
            kept != nullptr ? listed[static_cast<std::size_t>(kept - infos.data())] : nullptr;
        if (newest == nullptr) return StoreResult::success();
        // The search goes on past an unlock it could not make; the item then has no secret.
        if (api().secret_item_get_locked(newest)) return StoreResult::failure(lockedReason());

        const ValuePtr value(api().secret_item_get_secret(newest));
        if (!value) return StoreResult::failure(noPasswordReason());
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
        return StoreResult::failure(notUtf8Reason(what));
    }

    // Writes the item of a set into `keyring` (empty for the default one), `rewritten` being the
    // item it is to replace in place, if any; `path` is where the service put it. Empty when it
    // is written, else what the set reports.
    static std::optional<StoreResult> write(Session& session, const std::string& system,
                                            const std::string& user, const std::string& generation,
                                            std::string_view password, const ItemInfos& before,
                                            const ItemInfo* rewritten, const std::string& keyring,
                                            std::string& path) {
        // Until the encrypted session is open nothing is sent that could write.
        if (!session.ready()) return StoreResult::failure(session.reason());
        if (session.store(system, user, generation, password, keyring, path)) return std::nullopt;
        // A refusal wrote nothing; a call that timed out may have written all the same.
        if (session.timedOut())
            return unanswered(session, system, user, generation, before, rewritten);
        const std::string reason = session.reason();
        const Fault fault = session.fault();
        // The keyring of an item to rewrite in place went with the item: the caller writes anew.
        if (rewritten != nullptr && (session.keyringGone() || session.promptDeclined()))
            return StoreResult::failure(reason);
        // A lock, or a prompt that did not give its result: is there a keyring to store in?
        const bool prompted = fault == Fault::Locked || fault == Fault::Dismissed ||
                              fault == Fault::PromptFailed || fault == Fault::UnlockDismissed ||
                              fault == Fault::UnlockUnanswered || fault == Fault::NotConfirmed;
        bool hasDefault = true;
        if (!prompted || !session.hasDefaultKeyring(hasDefault))
            return StoreResult::failure(reason);
        if (!hasDefault) return StoreResult::failure(noKeyringReason());
        // gnome-keyring now and then asks for a prompt to store while another run clears at the
        // same moment, though no keyring is locked. Nothing was written then: once more. A
        // confirmation that nobody gave is not asked for again.
        std::string lockedLabel;
        if (!session.lockedKeyring(lockedLabel)) return StoreResult::failure(session.reason());
        if (!lockedLabel.empty() || fault == Fault::NotConfirmed)
            return StoreResult::failure(reason);
        if (session.store(system, user, generation, password, keyring, path)) return std::nullopt;
        if (session.timedOut())
            return unanswered(session, system, user, generation, before, rewritten);
        return StoreResult::failure(session.reason());
    }

    // A write that went unanswered may have gone through. A new item is taken back; an item
    // rewritten in place is the system's logon, with the new password or the one before.
    static StoreResult unanswered(Session& session, const std::string& system,
                                  const std::string& user, const std::string& generation,
                                  const ItemInfos& before, const ItemInfo* rewritten) {
        const std::string cause = session.reason();
        if (rewritten == nullptr) return takeBack(session, system, user, generation, before, cause);
        session.resume();
        const TablePtr bySystem = attributes(&system, nullptr);
        ItemInfos now;
        if (!session.searchItems(bySystem.get(), now))
            return StoreResult::failure(cause + " " + uncertainSentence(before, user, false));
        if (now.size() == 1 && now.front().path == rewritten->path)
            return StoreResult::failure(cause + " " + rewriteUnknownSentence(user));
        return StoreResult::failure(cause + " " + heldSentence(now, generation, before));
    }

    // After a step of a set failed or timed out: removes the item that this run may have written,
    // within one more bound, and says in the reason what the keyring then holds for the system.
    // Should the keyring hold exactly the new logon after all, the set has succeeded. An item
    // `rewritten` in place is the system's logon from before as much as this run's: nothing of
    // it is taken back.
    static StoreResult takeBack(Session& session, const std::string& system,
                                const std::string& user, const std::string& generation,
                                const ItemInfos& before, const std::string& cause,
                                const ItemInfo* rewritten = nullptr) {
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
            rewritten == nullptr && session.searchPaths(mine.get(), unlocked, locked) &&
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
        const TablePtr attrs = attributes(system, nullptr);
        if (!session.open(false) || !session.takeTurn())
            return StoreResult::failure(session.reason());
        // The searches go out together with the questions whether a keyring is locked. The
        // second, by the system alone, also lists the items of a locked keyring that hold it,
        // of any program: a locked item's schema cannot be seen.
        Session::Pending search = session.beginSearchPaths(attrs.get());
        Session::Pending bySystem;
        if (system != nullptr) bySystem = session.beginSearchPaths(attrs.get(), true);
        std::vector<LockedKeyring> keyrings;
        if (!session.lockedKeyrings(keyrings)) return StoreResult::failure(session.reason());
        Paths unlocked, locked, unconfirmed, anyUnlocked, anyLocked;
        if (!session.endSearchPaths(search, unlocked, locked) ||
            (system != nullptr && !session.endSearchPaths(bySystem, anyUnlocked, anyLocked)))
            return StoreResult::failure(session.reason());
        // For every system, any item of a locked keyring may be one of them.
        if (system == nullptr)
            for (const LockedKeyring& keyring : keyrings)
                anyLocked.insert(anyLocked.end(), keyring.items.begin(), keyring.items.end());
        anyLocked.insert(anyLocked.end(), locked.begin(), locked.end());
        if (const LockedKeyring* blocking = blockingKeyring(keyrings, anyLocked))
            return StoreResult::failure(lockedKeyringReason(blocking->label));
        const bool sent = session.removePaths(unlocked, locked, unconfirmed);
        if (sent && unconfirmed.empty()) return StoreResult::success();
        const std::string cause =
            sent ? notRemovedReason(session.unconfirmedDetail()) : session.reason();

        // What is left of what this run set out to remove, found within one more bound.
        session.resume();
        Paths wanted = unlocked;
        wanted.insert(wanted.end(), locked.begin(), locked.end());
        std::size_t left = 0;
        const bool known = anyLeft(session, attrs.get(), wanted, left);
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
};

}  // namespace
}  // namespace secret_service

std::unique_ptr<Vault> makeSecretServiceVault() {
    return std::make_unique<secret_service::SecretServiceVault>();
}