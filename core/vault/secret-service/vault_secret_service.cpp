// Linux vault: the freedesktop Secret Service, reached through libsecret on the session bus.
//
// One item per system. Every operation runs in its own bounded session (session.h); a Secret
// Service that wants a prompt is refused at once, as nobody can answer one.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "orvcore/secret.h"
#include "vault/secret-service/items.h"
#include "vault/secret-service/library.h"
#include "vault/secret-service/session.h"
#include "vault/vault.h"

namespace secret_service {
namespace {

// Everything an operation needs before it talks to the vault. Empty on success, else the reason.
std::string prepare() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // No session bus is looked for elsewhere: a command must not launch one of its own.
    if (bus == nullptr || *bus == '\0')
        return std::string("no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set); ") +
               kNoBusHint;
    return loadApi();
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
        Session session;
        if (!session.open() || !session.store(systemName, userId, password))
            return StoreResult::failure(session.reason());

        // One item per system: the store replaced an item of the same user; items that an
        // earlier set left under another user go now, after the new one is safely in place.
        Paths unlocked, locked;
        const TablePtr bySystem = attributes(&systemName, nullptr);
        if (!session.searchPaths(bySystem.get(), unlocked, locked))
            return StoreResult::failure(session.reason());
        if (unlocked.size() + locked.size() > 1) {
            Paths mine, mineLocked;
            const TablePtr byUser = attributes(&systemName, &userId);
            if (!session.searchPaths(byUser.get(), mine, mineLocked))
                return StoreResult::failure(session.reason());
            const auto others = [&](const Paths& paths) {
                Paths result;
                for (const std::string& path : paths)
                    if (std::find(mine.begin(), mine.end(), path) == mine.end() &&
                        std::find(mineLocked.begin(), mineLocked.end(), path) == mineLocked.end())
                        result.push_back(path);
                return result;
            };
            if (!session.removePaths(others(unlocked), others(locked)))
                return StoreResult::failure(session.reason());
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
        if (!session.open() || !session.searchWithSecrets(bySystem.get(), items))
            return StoreResult::failure(session.reason());

        // A system has one item; should another program have added more, the newest counts.
        SecretItem* newest = nullptr;
        for (GList* l = items.get(); l != nullptr; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (newest == nullptr ||
                api().secret_item_get_modified(item) > api().secret_item_get_modified(newest))
                newest = item;
        }
        if (newest == nullptr) return StoreResult::success();
        // The search goes on past an unlock it could not make; the item then has no secret.
        if (api().secret_item_get_locked(newest)) return StoreResult::failure(kLockedReason);

        const ValuePtr value(api().secret_item_get_secret(newest));
        if (!value)
            return StoreResult::failure(
                "the Secret Service gave no password for the default logon; check that the "
                "keyring is unlocked");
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
                                    "type it in a UTF-8 locale");
    }

    // Removes every item of our schema, or only those of one system.
    static StoreResult removeMatching(const std::string* system) {
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);
        Session session;
        Paths unlocked, locked;
        const TablePtr attrs = attributes(system, nullptr);
        if (!session.open(false) || !session.searchPaths(attrs.get(), unlocked, locked) ||
            !session.removePaths(unlocked, locked))
            return StoreResult::failure(session.reason());
        return StoreResult::success();
    }
};

}  // namespace
}  // namespace secret_service

std::unique_ptr<Vault> makeSecretServiceVault() { return std::make_unique<secret_service::SecretServiceVault>(); }