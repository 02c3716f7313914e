// Linux vault: the freedesktop Secret Service, reached through libsecret on the session bus.
//
// libsecret and the GLib libraries under it are loaded with dlopen when the first vault operation
// runs, never at start-up: the usage text and the provider listing must not pay for loading and
// initialising them. The headers give the types and prototypes; every call goes through a table of
// pointers filled by dlsym, and the library is linked with --no-undefined so that a direct call
// that slips past the table fails the build instead of the first run. The library is never
// unloaded: GLib's type system cannot be torn down.
//
// Every operation runs on a private main context, and no call of it may go unanswered longer
// than one time bound. A Secret Service that
// wants to show a prompt (a locked keyring) gets an immediate refusal from our own service class:
// a console command has nobody to answer a prompt, and a script must not wait for one.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "orvcore/secret.h"
#include "vault.h"

#ifndef ORV_VAULT_TIMEOUT_MS
#define ORV_VAULT_TIMEOUT_MS 25000
#endif

namespace {

constexpr const char* kLibrary = "libsecret-1.so.0";
constexpr const char* kSchemaName = "org.orvane.Security.DefaultLogon";
constexpr const char* kLabelPrefix = "Orvane default logon for ";
constexpr const char* kNoBusHint =
    "start a D-Bus session and a Secret Service such as gnome-keyring";
// Unlocking needs a prompt, and a console command has nobody to answer one.
constexpr const char* kLockedReason =
    "the keyring is locked, and this command cannot answer the prompt that unlocks it; unlock the "
    "keyring (for example by logging in to the desktop session) and try again";
constexpr const char* kNoServiceHint =
    "start a Secret Service such as gnome-keyring (gnome-keyring-daemon --start --components=secrets)";

// How long the vault may leave one call unanswered (connecting counts as one). When it passes,
// the operation is cancelled; a part of GLib that does not honour the cancellation gets a short
// grace, after which the operation is abandoned and reported as failed. An operation that keeps
// getting answers, such as clearing a thousand logons, is not cut short.
constexpr unsigned kBoundMs = ORV_VAULT_TIMEOUT_MS;
constexpr unsigned kGraceMs = kBoundMs / 5 < 1000 ? kBoundMs / 5 : 1000;
static_assert(kBoundMs >= 100, "ORV_VAULT_TIMEOUT_MS is too short to reach any vault");

// ---- The loaded functions ----------------------------------------------------------------------

#define ORV_VAULT_FUNCTIONS(X)                                                                 \
    X(g_main_context_new) X(g_main_context_unref) X(g_main_context_iteration)                  \
    X(g_main_context_push_thread_default) X(g_main_context_pop_thread_default)                 \
    X(g_timeout_source_new) X(g_source_set_callback) X(g_source_attach) X(g_source_destroy)    \
    X(g_source_unref) X(g_error_free) X(g_error_matches) X(g_error_new_literal)                \
    X(g_set_error_literal) X(g_quark_from_static_string) X(g_hash_table_new)                   \
    X(g_hash_table_insert) X(g_hash_table_lookup) X(g_hash_table_unref) X(g_str_hash)          \
    X(g_str_equal) X(g_list_free) X(g_object_ref) X(g_object_unref)                            \
    X(g_type_register_static_simple) X(g_cancellable_new) X(g_cancellable_cancel)              \
    X(g_task_new) X(g_task_return_error) X(g_task_propagate_pointer)                           \
    X(g_dbus_error_quark) X(g_bus_get) X(g_bus_get_finish)                                     \
    X(g_dbus_connection_set_exit_on_close) X(secret_error_get_quark) X(secret_service_get_type) \
    X(secret_service_open) X(secret_service_open_finish) X(secret_service_store)               \
    X(secret_service_store_finish) X(secret_service_search) X(secret_service_search_finish)    \
    X(secret_service_search_for_dbus_paths) X(secret_service_search_for_dbus_paths_finish)     \
    X(secret_service_delete_item_dbus_path) X(secret_service_delete_item_dbus_path_finish)     \
    X(g_strfreev) X(secret_item_get_attributes)                                                \
    X(secret_item_get_secret) X(secret_item_get_modified) X(secret_item_get_locked)            \
    X(secret_value_new) X(secret_value_get) X(secret_value_unref)

struct Api {
#define ORV_DECLARE(name) decltype(&::name) name = nullptr;
    ORV_VAULT_FUNCTIONS(ORV_DECLARE)
#undef ORV_DECLARE
    GType serviceType = 0;  // our service class, which refuses every prompt
    GQuark noPromptDomain = 0;
};

Api gApi;  // filled once, by loadApi

const Api& api() { return gApi; }

constexpr int kPromptRefused = 1;

GVariant* refusePromptSync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                           GError** error) {
    api().g_set_error_literal(error, api().noPromptDomain, kPromptRefused, "prompt refused");
    return nullptr;
}

void refusePromptAsync(SecretService* self, SecretPrompt*, const GVariantType*,
                       GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    GTask* task = api().g_task_new(self, cancellable, callback, data);
    api().g_task_return_error(
        task, api().g_error_new_literal(api().noPromptDomain, kPromptRefused, "prompt refused"));
    api().g_object_unref(task);
}

GVariant* refusePromptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(
        api().g_task_propagate_pointer(reinterpret_cast<GTask*>(result), error));
}

void initServiceClass(gpointer klass, gpointer) {
    auto* service = static_cast<SecretServiceClass*>(klass);
    service->prompt_sync = refusePromptSync;
    service->prompt_async = refusePromptAsync;
    service->prompt_finish = refusePromptFinish;
}

// Loads libsecret once per process. Returns empty on success, else the reason.
std::string loadApi() {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        // Lazy binding: the libraries' own calls are bound as they are first made, not all at
        // once. Every function this file uses is looked up and checked below.
        void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            const char* detail = dlerror();
            failure = std::string("the Secret Service client library ") + kLibrary +
                      " could not be loaded (" + (detail != nullptr ? detail : "not found") +
                      "); install it (Debian package libsecret-1-0)";
            return;
        }
        Api loaded;
        // dlsym on the library's handle also finds the GLib libraries it depends on.
#define ORV_LOAD(name)                                                                          \
        loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));              \
        if (loaded.name == nullptr) {                                                           \
            failure = std::string("the Secret Service client library ") + kLibrary +            \
                      " lacks the function " #name "; install a current libsecret-1-0";         \
            return;                                                                             \
        }
        ORV_VAULT_FUNCTIONS(ORV_LOAD)
#undef ORV_LOAD
        // Asking for the error domain registers the Secret Service's D-Bus error names with it,
        // so that errors arriving from the service can be told apart by code, not only by text.
        loaded.secret_error_get_quark();
        loaded.noPromptDomain = loaded.g_quark_from_static_string("orvane-vault-prompt-refused");
        loaded.serviceType = loaded.g_type_register_static_simple(
            loaded.secret_service_get_type(), "OrvaneNoPromptSecretService",
            static_cast<guint>(sizeof(SecretServiceClass)), initServiceClass,
            static_cast<guint>(sizeof(SecretService)), nullptr, static_cast<GTypeFlags>(0));
        if (loaded.serviceType == 0) {
            failure = "the Secret Service client could not be set up; install a current libsecret-1-0";
            return;
        }
        gApi = loaded;
    });
    return failure;
}

// ---- Owners -----------------------------------------------------------------------------------

struct ObjectUnref {
    void operator()(gpointer object) const { api().g_object_unref(object); }
};
struct ContextUnref {
    void operator()(GMainContext* context) const { api().g_main_context_unref(context); }
};
struct SourceDestroy {
    void operator()(GSource* source) const {
        api().g_source_destroy(source);
        api().g_source_unref(source);
    }
};
struct ErrorFree {
    void operator()(GError* error) const { api().g_error_free(error); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { api().g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { api().secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const {
        for (GList* l = items; l != nullptr; l = l->next) api().g_object_unref(l->data);
        api().g_list_free(items);
    }
};

using ContextPtr = std::unique_ptr<GMainContext, ContextUnref>;
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;
using CancellablePtr = std::unique_ptr<GCancellable, ObjectUnref>;
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ResultPtr = std::unique_ptr<GAsyncResult, ObjectUnref>;
using Paths = std::vector<std::string>;

// Takes a NULL-ended array of paths that GLib handed out.
Paths takePaths(gchar** paths) {
    Paths taken;
    for (gchar** p = paths; p != nullptr && *p != nullptr; ++p) taken.emplace_back(*p);
    api().g_strfreev(paths);
    return taken;
}

const SecretSchema& schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = kSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "system";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "user";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return value;
}

// Attributes that point into strings the caller keeps alive for the table's life.
TablePtr attributes(const std::string* system, const std::string* user) {
    TablePtr table(api().g_hash_table_new(api().g_str_hash, api().g_str_equal));
    if (system != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("system"),
                                  const_cast<char*>(system->c_str()));
    if (user != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("user"),
                                  const_cast<char*>(user->c_str()));
    return table;
}

// D-Bus carries strings as UTF-8 only: a name in another encoding cannot reach the vault.
bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned long code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

std::string boundText() {
    if (kBoundMs % 1000 == 0) return std::to_string(kBoundMs / 1000) + " seconds";
    return std::to_string(kBoundMs) + " ms";
}

// ---- One bounded conversation with the Secret Service ----------------------------------------

// The slot that an asynchronous call completes. Shared with the call's callback, which may run
// after the session gave up waiting (or never): the callback owns its own reference.
struct Completion {
    bool done = false;
    ResultPtr result;
};

// g_object_ref is also a macro in GLib's headers: the parentheses keep it a call through the table.
void complete(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Completion>> slot(static_cast<std::shared_ptr<Completion>*>(data));
    (*slot)->result.reset(static_cast<GAsyncResult*>((api().g_object_ref)(result)));
    (*slot)->done = true;
}

class Session {
public:
    // Rounds of idle work run when a session ends; a few are ever needed.
    static constexpr int kDrainLimit = 64;
    // Removals sent before the first is answered.
    static constexpr std::size_t kRemovalsInFlight = 64;

    // What the failure of one step of the conversation means to the user.
    enum class Step { Bus, Service, Store, Search, Delete };

    Session() : context_(api().g_main_context_new()), cancellable_(api().g_cancellable_new()) {
        api().g_main_context_push_thread_default(context_.get());
    }
    ~Session() {
        bound_.reset();
        grace_.reset();
        service_.reset();
        connection_.reset();
        // Dropping the service hands the release of its signal subscriptions to this context as
        // idle work; run it before the context goes, or the subscriptions' data is never freed.
        // Bounded, as a call that was given up on may still deliver its reply here.
        for (int i = 0; i < kDrainLimit && api().g_main_context_iteration(context_.get(), FALSE); ++i) {
        }
        api().g_main_context_pop_thread_default(context_.get());
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to the session bus and opens the Secret Service; with `transfer`, also the
    // encrypted session that a secret travels in (removing needs none).
    bool open(bool transfer = true) {
        ResultPtr result;
        GError* raw = nullptr;
        if (!call([&](auto cb, auto data) {
                api().g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), cb, data);
            }, result))
            return false;
        connection_.reset(api().g_bus_get_finish(result.get(), &raw));
        if (!connection_) return fail(Step::Bus, raw);
        // The bus connection is shared with the rest of the process; a bus that goes away must
        // end this operation with a failure, not end the process with SIGTERM.
        api().g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);

        if (!call([&](auto cb, auto data) {
                api().secret_service_open(api().serviceType, nullptr,
                                          transfer ? SECRET_SERVICE_OPEN_SESSION : SECRET_SERVICE_NONE,
                                          cancellable_.get(), cb, data);
            }, result))
            return false;
        service_.reset(api().secret_service_open_finish(result.get(), &raw));
        if (!service_) return fail(Step::Service, raw);
        return true;
    }

    bool store(const std::string& system, const std::string& user, std::string_view password) {
        const TablePtr attrs = attributes(&system, &user);
        const std::string label = kLabelPrefix + system;
        // The value takes its own copy of the password, in libsecret's non-pageable memory.
        const ValuePtr value(api().secret_value_new(
            password.data(), static_cast<gssize>(password.size()),
            isUtf8(password) ? "text/plain" : "application/octet-stream"));
        ResultPtr result;
        if (!call([&](auto cb, auto data) {
                api().secret_service_store(service_.get(), &schema(), attrs.get(), nullptr,
                                           label.c_str(), value.get(), cancellable_.get(), cb,
                                           data);
            }, result))
            return false;
        GError* raw = nullptr;
        if (!api().secret_service_store_finish(service_.get(), result.get(), &raw))
            return fail(Step::Store, raw);
        return true;
    }

    // Every item of our schema whose attributes include `attrs`. Locked ones are unlocked first
    // where that needs no prompt; those that stay locked are listed all the same.
    bool searchWithSecrets(GHashTable* attrs, ItemList& items) {
        const auto flags = static_cast<SecretSearchFlags>(
            SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        ResultPtr result;
        if (!call([&](auto cb, auto data) {
                api().secret_service_search(service_.get(), &schema(), attrs, flags,
                                            cancellable_.get(), cb, data);
            }, result))
            return false;
        GError* raw = nullptr;
        items.reset(api().secret_service_search_finish(service_.get(), result.get(), &raw));
        if (raw != nullptr) return fail(Step::Search, raw);
        return true;
    }

    // The object paths of the items of our schema whose attributes include `attrs`, unlocked
    // and locked apart. Paths only: no item is loaded, which for a thousand items is the
    // difference between one call and a few thousand.
    bool searchPaths(GHashTable* attrs, Paths& unlocked, Paths& locked) {
        ResultPtr result;
        if (!call([&](auto cb, auto data) {
                api().secret_service_search_for_dbus_paths(service_.get(), &schema(), attrs,
                                                           cancellable_.get(), cb, data);
            }, result))
            return false;
        GError* raw = nullptr;
        gchar** unlockedPaths = nullptr;
        gchar** lockedPaths = nullptr;
        const bool found = api().secret_service_search_for_dbus_paths_finish(
            service_.get(), result.get(), &unlockedPaths, &lockedPaths, &raw);
        unlocked = takePaths(unlockedPaths);
        locked = takePaths(lockedPaths);
        if (!found) return fail(Step::Search, raw);
        return true;
    }

    // Removes the items at `unlocked`. A locked one cannot go without a prompt: then nothing is
    // removed and the keyring's lock is the reason. The removals go out kRemovalsInFlight at a
    // time: the service answers each only once it has rewritten its keyring file, and waiting for
    // every answer in turn makes clearing a thousand logons take several times as long. The
    // bound starts afresh with every answer, so that it catches a silent vault, not a large one.
    bool removePaths(const Paths& unlocked, const Paths& locked) {
        if (!locked.empty()) {
            reason_ = kLockedReason;
            return false;
        }
        std::deque<std::shared_ptr<Completion>> inFlight;
        std::size_t next = 0;
        while (next < unlocked.size() || !inFlight.empty()) {
            for (; next < unlocked.size() && inFlight.size() < kRemovalsInFlight; ++next) {
                inFlight.push_back(std::make_shared<Completion>());
                api().secret_service_delete_item_dbus_path(
                    service_.get(), unlocked[next].c_str(), cancellable_.get(), complete,
                    new std::shared_ptr<Completion>(inFlight.back()));
            }
            restartBound();
            const std::shared_ptr<Completion> oldest = inFlight.front();
            inFlight.pop_front();
            while (!oldest->done && !abandoned_) api().g_main_context_iteration(context_.get(), TRUE);
            if (!oldest->done) {
                reason_ = timeoutReason();
                return false;
            }
            if (!removed(oldest->result.get())) return false;
        }
        return true;
    }

    const std::string& reason() const { return reason_; }

private:
    // Starts an asynchronous call and runs the private context until it completes or the bound
    // passes. `start` gets the callback and its data.
    // Whether the removal that `result` ends went through.
    bool removed(GAsyncResult* result) {
        GError* raw = nullptr;
        if (api().secret_service_delete_item_dbus_path_finish(service_.get(), result, &raw))
            return true;
        // Another run may have removed it since the search: what is gone is cleared. The service
        // says so in one of several ways, as the item's object went with it.
        const Api& g = api();
        const GQuark dbus = g.g_dbus_error_quark();
        if (g.g_error_matches(raw, g.secret_error_get_quark(), SECRET_ERROR_NO_SUCH_OBJECT) ||
            g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
            g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
            g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_METHOD)) {
            g.g_error_free(raw);
            return true;
        }
        return fail(Step::Delete, raw);
    }

    // Starts the bound afresh: it limits how long the vault may leave one call unanswered.
    void restartBound() {
        if (timedOut_) return;
        bound_.reset(api().g_timeout_source_new(kBoundMs));
        api().g_source_set_callback(bound_.get(), onBound, this, nullptr);
        api().g_source_attach(bound_.get(), context_.get());
    }

    template <typename Start>
    bool call(Start start, ResultPtr& result) {
        restartBound();
        auto completion = std::make_shared<Completion>();
        start(complete, new std::shared_ptr<Completion>(completion));
        while (!completion->done && !abandoned_) api().g_main_context_iteration(context_.get(), TRUE);
        if (!completion->done) {
            reason_ = timeoutReason();
            return false;
        }
        result = std::move(completion->result);
        return true;
    }

    static gboolean onBound(gpointer data) {
        auto* self = static_cast<Session*>(data);
        self->timedOut_ = true;
        api().g_cancellable_cancel(self->cancellable_.get());
        self->grace_.reset(api().g_timeout_source_new(kGraceMs));
        api().g_source_set_callback(self->grace_.get(), onGrace, self, nullptr);
        api().g_source_attach(self->grace_.get(), self->context_.get());
        return G_SOURCE_REMOVE;
    }

    static gboolean onGrace(gpointer data) {
        static_cast<Session*>(data)->abandoned_ = true;
        return G_SOURCE_REMOVE;
    }

    static std::string timeoutReason() {
        return "the Secret Service did not answer within " + boundText() +
               "; check that it (for example gnome-keyring-daemon) is running and not stopped";
    }

    bool fail(Step step, GError* raw) {
        const ErrorPtr error(raw);
        reason_ = describe(step, error.get());
        return false;
    }

    std::string describe(Step step, const GError* error) const {
        const Api& g = api();
        const std::string detail = error != nullptr && error->message != nullptr
                                       ? std::string(" (") + error->message + ")"
                                       : std::string();
        if (timedOut_) return timeoutReason();
        if (error != nullptr && error->domain == g.noPromptDomain)
            return kLockedReason;
        if (g.g_error_matches(error, g.secret_error_get_quark(), SECRET_ERROR_IS_LOCKED))
            return kLockedReason;
        if (step == Step::Bus)
            return "no D-Bus session bus is reachable at DBUS_SESSION_BUS_ADDRESS" + detail + "; " +
                   kNoBusHint;
        const GQuark dbus = g.g_dbus_error_quark();
        const bool noService =
            g.g_error_matches(error, dbus, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
            g.g_error_matches(error, dbus, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
            g.g_error_matches(error, dbus, G_DBUS_ERROR_SPAWN_EXEC_FAILED) ||
            g.g_error_matches(error, dbus, G_DBUS_ERROR_SPAWN_CHILD_EXITED) ||
            g.g_error_matches(error, dbus, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND) ||
            g.g_error_matches(error, dbus, G_DBUS_ERROR_SPAWN_FAILED);
        if (step == Step::Service || noService)
            return std::string("no Secret Service answers on the session bus") + detail + "; " +
                   kNoServiceHint;
        if (g.g_error_matches(error, dbus, G_DBUS_ERROR_ACCESS_DENIED))
            return "the Secret Service refused access" + detail +
                   "; check the session bus policy for this user";
        switch (step) {
        case Step::Store:
            return "the Secret Service refused to store the default logon" + detail +
                   "; check that the default keyring exists, is unlocked and can be written";
        case Step::Delete:
            return "the Secret Service refused to remove a default logon" + detail +
                   "; check that the keyring is unlocked and can be written";
        default:
            return "the Secret Service could not search the keyring" + detail +
                   "; check that the keyring is unlocked";
        }
    }

    ContextPtr context_;
    CancellablePtr cancellable_;
    SourcePtr bound_;
    SourcePtr grace_;
    ConnectionPtr connection_;
    ServicePtr service_;
    bool timedOut_ = false;
    bool abandoned_ = false;
    std::string reason_;
};

// Everything an operation needs before it talks to the vault. Empty on success, else the reason.
std::string prepare() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // No session bus is looked for elsewhere: a command must not launch one of its own.
    if (bus == nullptr || *bus == '\0')
        return std::string("no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set); ") +
               kNoBusHint;
    return loadApi();
}

std::string attributeOf(SecretItem* item, const char* name) {
    const TablePtr attrs(api().secret_item_get_attributes(item));
    const char* value =
        attrs ? static_cast<const char*>(api().g_hash_table_lookup(attrs.get(), name)) : nullptr;
    return value != nullptr ? value : "";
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

std::unique_ptr<Vault> makePlatformVault() { return std::make_unique<SecretServiceVault>(); }
