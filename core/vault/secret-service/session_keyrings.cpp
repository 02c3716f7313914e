// The steps of a session that ask about the service's keyrings (collections) rather than items.
#include <string>
#include <string_view>
#include <vector>

#include "vault/secret-service/prompt.h"
#include "vault/secret-service/session.h"

namespace secret_service {

bool Session::lockedKeyring(std::string& label) {
    label.clear();
    std::vector<LockedKeyring> keyrings;
    if (!lockedKeyrings(keyrings)) return false;
    if (!keyrings.empty()) label = keyrings.front().label;
    return true;
}

bool Session::keyringPaths(Paths& paths) {
    // The service's proxy loads none of its properties (library.cpp): the list is the answer
    // to the question that open() sent, or where that was dropped, asked for when a step first
    // needs it; it is kept for the rest of the run, as the proxy's copy was.
    if (!keyringsListed_) {
        if (!keyringList_.completion)
            keyringList_ = engine_.begin([&](auto cb, auto data) {
                getProperty(kServicePath, "org.freedesktop.Secret.Service", "Collections", cb,
                            data);
            });
        ResultPtr listed;
        const bool answered = wait(keyringList_, listed);
        keyringList_ = Pending{};
        if (!answered) return false;
        GError* raw = nullptr;
        const VariantPtr collections = propertyOf(listed.get(), "ao", &raw);
        if (!collections) return fail(Step::Keyrings, raw);
        const gchar** objects = api().g_variant_get_objv(collections.get(), nullptr);
        for (const gchar** p = objects; p != nullptr && *p != nullptr; ++p)
            listedKeyrings_.emplace_back(*p);
        api().g_free(objects);
        keyringsListed_ = true;
    }
    paths = listedKeyrings_;
    return true;
}

bool Session::everyKeyringLocked(std::vector<LockedKeyring>& keyrings, bool& every) {
    every = false;
    if (!lockedKeyrings(keyrings)) return false;
    // The keyrings that went since the service listed them are neither locked nor open.
    every = !keyrings.empty() && keyrings.size() == listedKeyrings_.size();
    return true;
}

bool Session::unlockKeyrings(const Paths& keyrings, Paths& unlocked) {
    const PromptScope scope(true);
    return unlockPaths(keyrings, unlocked);
}

bool Session::lockedKeyrings(std::vector<LockedKeyring>& keyrings) {
    keyrings.clear();
    Paths paths;
    if (!keyringPaths(paths)) return false;
    // A keyring that has gone since the service listed it is neither locked nor anything else.
    const auto gone = [](GError* raw) {
        if (!isGone(raw)) return false;
        api().g_error_free(raw);
        return true;
    };
    // First only whether each is locked: the rest of a keyring's properties lists all its items.
    std::vector<bool> locked(paths.size(), false);
    if (!many(
            paths.size(),
            [&](std::size_t i, auto cb, auto data) {
                getProperty(paths[i], "org.freedesktop.Secret.Collection", "Locked", cb, data);
                // A set's first question: the encrypted session's key exchange begins once
                // they are out, so that the client makes its key while the service answers
                // them, not after (beginSession does nothing where no session is wanted, or
                // it has begun).
                if (i + 1 == paths.size()) beginSession();
            },
            [&](std::size_t i, GAsyncResult* result) {
                GError* raw = nullptr;
                const VariantPtr value = propertyOf(result, "b", &raw);
                if (!value) return gone(raw) || fail(Step::Keyrings, raw);
                locked[i] = api().g_variant_get_boolean(value.get()) != FALSE;
                return true;
            }))
        return false;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (locked[i]) keyrings.push_back(LockedKeyring{paths[i], paths[i], false, {}});
    // Then the label and the items of each locked one.
    return many(
        keyrings.size() * 2,
        [&](std::size_t i, auto cb, auto data) {
            getProperty(keyrings[i / 2].path, "org.freedesktop.Secret.Collection",
                        i % 2 == 0 ? "Label" : "Items", cb, data);
        },
        [&](std::size_t i, GAsyncResult* result) {
            LockedKeyring& keyring = keyrings[i / 2];
            GError* raw = nullptr;
            const VariantPtr value = propertyOf(result, i % 2 == 0 ? "s" : "ao", &raw);
            if (!value) {
                // A service that does not show a locked keyring's items leaves them unknown.
                if (i % 2 == 1 && raw != nullptr) {
                    api().g_error_free(raw);
                    return true;
                }
                return gone(raw) || fail(Step::Keyrings, raw);
            }
            if (i % 2 == 0) {
                const char* text = api().g_variant_get_string(value.get(), nullptr);
                if (text != nullptr && *text != '\0') keyring.label = text;
                return true;
            }
            keyring.itemsShown = true;
            const gchar** objects = api().g_variant_get_objv(value.get(), nullptr);
            for (const gchar** p = objects; p != nullptr && *p != nullptr; ++p)
                keyring.items.emplace_back(*p);
            api().g_free(objects);
            return true;
        });
}

bool Session::hasDefaultKeyring(bool& has) {
    std::string path;
    if (!defaultKeyring(path)) return false;
    has = !path.empty();
    return true;
}

bool Session::defaultKeyring(std::string& path) {
    path.clear();
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                api().secret_service_read_alias_dbus_path(service_.get(), "default",
                                                          engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    gchar* read =
        api().secret_service_read_alias_dbus_path_finish(service_.get(), result.get(), &raw);
    if (raw != nullptr) return fail(Step::Search, raw);
    // The service names no collection with the path "/".
    if (read != nullptr && std::string_view(read) != "/") path = read;
    api().g_free(read);
    return true;
}

}  // namespace secret_service
