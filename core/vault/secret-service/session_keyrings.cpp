// The steps of a session that ask about the service's keyrings (collections) rather than items.
#include <string>
#include <string_view>

#include "vault/secret-service/session.h"

namespace secret_service {

bool Session::lockedKeyring(std::string& label) {
    label.clear();
    Paths paths;
    if (GVariant* cached = api().g_dbus_proxy_get_cached_property(
            reinterpret_cast<GDBusProxy*>(service_.get()), "Collections")) {
        const gchar** objects = api().g_variant_get_objv(cached, nullptr);
        for (const gchar** p = objects; p != nullptr && *p != nullptr; ++p) paths.emplace_back(*p);
        api().g_free(objects);
        api().g_variant_unref(cached);
    }
    // Only whether each is locked: the rest of a keyring's properties lists all its items.
    std::size_t firstLocked = paths.size();
    const bool asked = many(
        paths.size(),
        [&](std::size_t i, auto cb, auto data) {
            getProperty(paths[i], "org.freedesktop.Secret.Collection", "Locked", cb, data);
        },
        [&](std::size_t i, GAsyncResult* result) {
            GError* raw = nullptr;
            const VariantPtr locked = propertyOf(result, "b", &raw);
            if (!locked) {
                if (isGone(raw)) {
                    api().g_error_free(raw);
                    return true;
                }
                return fail(Step::Keyrings, raw);
            }
            if (firstLocked == paths.size() && api().g_variant_get_boolean(locked.get()))
                firstLocked = i;
            return true;
        });
    if (!asked || firstLocked == paths.size()) return asked;
    label = paths[firstLocked];
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                getProperty(paths[firstLocked], "org.freedesktop.Secret.Collection", "Label", cb,
                            data);
            },
            result))
        return false;
    GError* raw = nullptr;
    const VariantPtr name = propertyOf(result.get(), "s", &raw);
    if (!name) {
        if (!isGone(raw)) return fail(Step::Keyrings, raw);
        api().g_error_free(raw);
        return true;
    }
    const char* text = api().g_variant_get_string(name.get(), nullptr);
    if (text != nullptr && *text != '\0') label = text;
    return true;
}

bool Session::hasDefaultKeyring(bool& has) {
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                api().secret_service_read_alias_dbus_path(service_.get(), "default",
                                                          engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    gchar* path =
        api().secret_service_read_alias_dbus_path_finish(service_.get(), result.get(), &raw);
    if (raw != nullptr) return fail(Step::Search, raw);
    // The service names no collection with the path "/".
    has = path != nullptr && std::string_view(path) != "/";
    api().g_free(path);
    return true;
}

}  // namespace secret_service
