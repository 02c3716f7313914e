// Linux vault: the freedesktop Secret Service, reached through libsecret on the session bus.
//
// One item per system. Every operation runs in its own bounded session (session.h); a prompt
// that the service hands out is run where someone can answer it (prompt.h). The set and the
// clears are flows over the session's steps (flows.h); the read is here.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvcore/secret.h"
#include "vault/secret-service/flows.h"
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
    if (!hasBusAddress() && !hasRuntimeBus()) return noBusReason(runtimeBusPath());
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
        return setLogon(session, systemName, userId, password, nextGeneration);
    }

    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) override {
        logon.reset();
        if (!isUtf8(system)) return notUtf8("system name");
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);

        const std::string systemName(system);
        Session session;
        ItemList items;
        const TablePtr bySystem = attributes(&systemName, nullptr);
        // Items of the schema that are locked for this client in an open keyring (KeePassXC
        // keeps every item from all but the client that made it, until its user allows it) are
        // asked for in one call, as a set asks for them; the search unlocks the rest.
        const Match match{&systemName, nullptr};
        Paths unlocked, locked, given;
        if (!session.open() || !sessionReady(session))
            return StoreResult::failure(session.reason());
        if (std::optional<std::string> closed = openKeyrings(session, false))
            return StoreResult::failure(*closed);
        if (!session.searchPaths(match, unlocked, locked) || !session.unlockItems(locked, given))
            return StoreResult::failure(session.reason());
        for (const std::string& path : locked)
            if (std::find(given.begin(), given.end(), path) == given.end())
                return StoreResult::failure(accessDeniedReason());
        if (!session.searchWithSecrets(bySystem.get(), items))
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
        orvcore::wipeSecret(const_cast<gchar*>(bytes), size);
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

    // Removes every item of our schema, or only those of one system. Succeeds only when none of
    // the items it found is left.
    static StoreResult removeMatching(const std::string* system) {
        if (std::string reason = prepare(); !reason.empty()) return StoreResult::failure(reason);
        Session session;
        return clearLogons(session, system);
    }
};

}  // namespace
}  // namespace secret_service

std::unique_ptr<Vault> makeSecretServiceVault() {
    return std::make_unique<secret_service::SecretServiceVault>();
}