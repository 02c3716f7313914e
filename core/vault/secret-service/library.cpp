#include "vault/secret-service/library.h"

#include <signal.h>

#include <mutex>

#include "platform/library_loader_posix.h"
#include "vault/secret-service/prompt.h"

namespace secret_service {
namespace {

constexpr const char* kLibrary = "libsecret-1.so.0";

Api gApi;  // filled once, by loadApi

// The constructor of libsecret's service class, which ours calls first.
GObject* (*gServiceConstructor)(GType, guint, GObjectConstructParam*) = nullptr;

// libsecret's service class sets the proxy's flags to none in its constructor: the proxy loads
// every property of the service and listens to all its signals, for a client that keeps the
// keyrings' objects up to date. No step reads them (the list of keyrings, where a step asks
// whether one is locked, it asks for by a call of its own, Session::lockedKeyrings), so the
// proxy is told so while it is still being made: that leaves out a GetAll and two AddMatch
// calls before the first step can go out. The watch of the service's name stays, and so does
// starting the service where the bus starts it on demand.
GObject* constructService(GType type, guint count, GObjectConstructParam* params) {
    GObject* object = gServiceConstructor(type, count, params);
    if (object != nullptr)
        gApi.g_object_set(object, "g-flags",
                          static_cast<GDBusProxyFlags>(G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES |
                                                       G_DBUS_PROXY_FLAGS_DO_NOT_CONNECT_SIGNALS),
                          nullptr);
    return object;
}

void initClass(gpointer klass, gpointer data) {
    initServiceClass(klass, data);
    auto* object = static_cast<GObjectClass*>(klass);
    gServiceConstructor =
        static_cast<GObjectClass*>(gApi.g_type_class_peek_parent(klass))->constructor;
    object->constructor = constructService;
}

}  // namespace

const Api& api() { return gApi; }

std::string loadApi() {
    static std::once_flag once;
    static std::string failure;
    return library_loader::loadOnce(
        once, failure, "the Secret Service client library", kLibrary, "libsecret-1-0",
        [](library_loader::Loader& loader) {
            Api loaded;
#define ORV_LOAD(name) \
    if (!loader.find(loaded.name, #name)) return;
            ORV_VAULT_FUNCTIONS(ORV_LOAD)
#undef ORV_LOAD
            // Asking for the error domain registers the Secret Service's D-Bus error names with
            // it, so that errors arriving from the service can be told apart by code, not only by
            // text.
            loaded.secret_error_get_quark();
            loaded.promptDomain = loaded.g_quark_from_static_string("orvane-vault-prompt");
            // GLib's sockets ignore SIGPIPE for the whole process when their class is first set
            // up, on whichever thread first connects (they send with MSG_NOSIGNAL all the same).
            // It is set up here, and the program's own handling of SIGPIPE put back at once.
            struct sigaction pipeBefore;
            ::sigaction(SIGPIPE, nullptr, &pipeBefore);
            loaded.g_type_class_unref(loaded.g_type_class_ref(loaded.g_socket_get_type()));
            ::sigaction(SIGPIPE, &pipeBefore, nullptr);
            // The class itself is set up when the first service is made, from gApi.
            loaded.serviceType = loaded.g_type_register_static_simple(
                loaded.secret_service_get_type(), "OrvaneSecretService",
                static_cast<guint>(sizeof(SecretServiceClass)), initClass,
                static_cast<guint>(sizeof(SecretService)), nullptr, static_cast<GTypeFlags>(0));
            if (loaded.serviceType == 0)
                return loader.fail(
                    "the Secret Service client could not be set up; install a current "
                    "libsecret-1-0.");
            gApi = loaded;
        });
}

// Takes a NULL-ended array of paths that GLib handed out.
Paths takePaths(gchar** paths) {
    Paths taken;
    for (gchar** p = paths; p != nullptr && *p != nullptr; ++p) taken.emplace_back(*p);
    api().g_strfreev(paths);
    return taken;
}

}  // namespace secret_service
