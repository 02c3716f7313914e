#include "vault/secret-service/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "signals/held_signals.h"
#include "vault/secret-service/items.h"
#include "vault/secret-service/prompt.h"

namespace secret_service {

bool hasBusAddress() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus != nullptr && *bus != '\0';
}

std::string runtimeBusPath() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || *folder == '\0') return "";
    return std::string(folder) + "/bus";
}

bool hasRuntimeBus() {
    const std::string path = runtimeBusPath();
    if (path.empty()) return false;
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == ::getuid();
}

// Whether `error` says that the object is not there (any more). gnome-keyring answers so with
// "no such method", as the object's interfaces went with it; libsecret says so when the object
// has no properties.
bool isGone(const GError* error) {
    const Api& g = api();
    const GQuark dbus = g.g_dbus_error_quark();
    return g.g_error_matches(error, g.secret_error_get_quark(), SECRET_ERROR_NO_SUCH_OBJECT) ||
           g.g_error_matches(error, dbus, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g.g_error_matches(error, dbus, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g.g_error_matches(error, dbus, G_DBUS_ERROR_UNKNOWN_METHOD);
}

namespace {

// The bus's word that a name changed hands: the service's unique name has no owner any more
// once its connection closed.
void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, gpointer data) {
    const Api& g = api();
    if (std::string_view(g.g_variant_get_type_string(parameters)) != "(sss)") return;
    const VariantPtr owner(g.g_variant_get_child_value(parameters, 2));
    if (*g.g_variant_get_string(owner.get(), nullptr) == '\0') *static_cast<bool*>(data) = true;
}

// The string under `key` in a dictionary of strings, or empty.
std::string stringIn(GVariant* dictionary, const char* key) {
    const VariantPtr value(api().g_variant_lookup_value(dictionary, key, nullptr));
    if (!value || std::string_view(api().g_variant_get_type_string(value.get())) != "s") return "";
    return api().g_variant_get_string(value.get(), nullptr);
}

}  // namespace

bool Session::wait(Pending& pending, ResultPtr& result) {
    if (engine_.wait(pending, result)) return true;
    reason_ = timeoutReason(vaultBoundText());
    return false;
}

void Session::getProperty(const std::string& path, const char* interface, const char* name,
                          GAsyncReadyCallback callback, gpointer data) {
    api().g_dbus_connection_call(
        connection_.get(), busName_.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        api().g_variant_new("(ss)", interface, name), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<int>(kVaultBoundMs), engine_.cancellable(), callback, data);
}

VariantPtr Session::propertyOf(GAsyncResult* result, const char* type, GError** error) {
    const Api& g = api();
    const VariantPtr reply(g.g_dbus_connection_call_finish(connection_.get(), result, error));
    if (!reply) return nullptr;
    VariantPtr value;
    if (std::string_view(g.g_variant_get_type_string(reply.get())) == "(v)") {
        const VariantPtr boxed(g.g_variant_get_child_value(reply.get(), 0));
        value.reset(g.g_variant_get_variant(boxed.get()));
    }
    if (!value || std::string_view(g.g_variant_get_type_string(value.get())) != type) {
        *error = g.g_error_new_literal(g.g_dbus_error_quark(), G_DBUS_ERROR_INVALID_SIGNATURE,
                                       "a property came back of another type than it has");
        return nullptr;
    }
    return value;
}

Session::Session() = default;

Session::~Session() {
    // Every call still under way is cancelled and let end; the answers go before the objects
    // they came from, and all of them before the engine runs the idle work that releasing them
    // hands to its context.
    releaseTurn();
    if (ownerSignal_ != 0)
        api().g_dbus_connection_signal_unsubscribe(connection_.get(), ownerSignal_);
    engine_.settle();
    session_.completion.reset();
    service_.reset();
    connection_.reset();
}

bool Session::open(bool transfer) {
    ResultPtr result;
    GError* raw = nullptr;
    // Where GDBus looks for the bus, for the reasons that blame it.
    const bool runtime = !hasBusAddress();
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address =
        runtime ? runtimeBusPath() : std::string(named != nullptr ? named : "");
    // A bus that takes the connection and never answers holds this call: it is the bus's
    // silence, before any Secret Service is asked anything.
    const bool answered = engine_.call(
        [&](auto cb, auto data) {
            api().g_bus_get(G_BUS_TYPE_SESSION, engine_.cancellable(), cb, data);
        },
        result);
    if (answered) connection_.reset(api().g_bus_get_finish(result.get(), &raw));
    const ErrorPtr error(raw);
    // Cut short by the bound, the connection ends as cancelled, or not at all.
    if (!answered || engine_.timedOut()) {
        fault_ = Fault::TimedOut;
        reason_ = busSilentReason(runtime, address, vaultBoundText());
        return false;
    }
    if (!connection_) {
        reason_ = busFailedReason(runtime, address,
                                  error && error->message != nullptr ? error->message : "");
        return false;
    }
    // The bus connection is shared with the rest of the process; a bus that goes away must
    // end this operation with a failure, not end the process with SIGTERM.
    api().g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);

    if (!openService()) return false;
    gchar* owner = api().g_dbus_proxy_get_name_owner(reinterpret_cast<GDBusProxy*>(service_.get()));
    busName_ = owner != nullptr ? owner : "org.freedesktop.secrets";
    api().g_free(owner);
    // The service's own connection is watched: should it close during the run (the service
    // crashed or was killed, during a prompt for one), that is the reason, not the silence that
    // follows.
    if (busName_.front() == ':')
        ownerSignal_ = api().g_dbus_connection_signal_subscribe(
            connection_.get(), kBusName, kBusName, "NameOwnerChanged", kBusPath, busName_.c_str(),
            G_DBUS_SIGNAL_FLAGS_NONE, onOwnerChanged, &vanished_, nullptr);
    // Every run asks first whether each keyring is locked: the list of keyrings is asked for
    // now, while the turn is asked for (keyringPaths).
    keyringList_ = engine_.begin([&](auto cb, auto data) {
        getProperty(kServicePath, "org.freedesktop.Secret.Service", "Collections", cb, data);
    });
    // The session's key exchange costs the client a moment of work and the service one round
    // trip: it begins once the questions whether each keyring is locked have gone out (or the
    // turn has to be waited for, or, where there is no keyring to ask about, the first search),
    // so that the client makes its key while the service answers them.
    sessionWanted_ = transfer;
    return true;
}

bool Session::openService() {
    ResultPtr result;
    // The service's proxy is of the command's own class, which loads none of the service's
    // properties and listens to none of its signals (library.cpp).
    if (!call(
            [&](auto cb, auto data) {
                api().secret_service_open(api().serviceType, nullptr, SECRET_SERVICE_NONE,
                                          engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    ServicePtr service(api().secret_service_open_finish(result.get(), &raw));
    if (!service) return fail(Step::Service, raw);
    service_ = std::move(service);
    return true;
}

void Session::beginSession() {
    if (!sessionWanted_) return;
    sessionWanted_ = false;
    session_ = engine_.begin([&](auto cb, auto data) {
        api().secret_service_ensure_session(service_.get(), engine_.cancellable(), cb, data);
    });
}

bool Session::ready() {
    beginSession();
    if (!session_.completion) return !noSession_;
    noSession_ = true;
    ResultPtr result;
    if (!wait(session_, result)) return false;
    GError* raw = nullptr;
    if (!api().secret_service_ensure_session_finish(service_.get(), result.get(), &raw))
        return fail(Step::Session, raw);
    noSession_ = false;
    return true;
}

bool Session::renewSession() {
    session_.completion.reset();
    noSession_ = true;
    sessionWanted_ = false;
    if (!openService()) return false;
    session_ = engine_.begin([&](auto cb, auto data) {
        api().secret_service_ensure_session(service_.get(), engine_.cancellable(), cb, data);
    });
    return ready();
}

bool Session::store(const std::string& system, const std::string& user,
                    const std::string& generation, std::string_view password,
                    const std::string& keyring, std::string& itemPath) {
    held_signals::changeBegins();
    const Api& g = api();
    const std::string label = kLabelPrefix + system;
    // The value takes its own copy of the password, in libsecret's non-pageable memory.
    const ValuePtr value(
        g.secret_value_new(password.data(), static_cast<gssize>(password.size()),
                           isUtf8(password) ? "text/plain" : "application/octet-stream"));
    itemPath.clear();
    keyringGone_ = false;
    promptDeclined_ = false;
    changedDuringWrite_ = false;
    if (keyring.empty()) {
        // A new item goes into the default keyring, which libsecret offers to create where
        // there is none; the item's path is not needed.
        const TablePtr attrs = attributes(&system, &user, &generation);
        if (!ready()) return false;
        const PromptScope scope(kDefaultAliasPath, "org.freedesktop.Secret.Collection");
        const KeyringChanges changes(connection_.get(), busName_);
        ResultPtr result;
        const bool answered = call(
            [&](auto cb, auto data) {
                g.secret_service_store(service_.get(), &schema(), attrs.get(), nullptr,
                                       label.c_str(), value.get(), engine_.cancellable(), cb, data);
            },
            result);
        changedDuringWrite_ = changes.seen();
        if (!answered) return false;
        GError* raw = nullptr;
        if (!g.secret_service_store_finish(service_.get(), result.get(), &raw))
            return fail(Step::Store, raw);
        return true;
    }
    // An item rewritten in place: the same call that libsecret makes, in the item's keyring,
    // for the path it answers with. The schema's name is an attribute too, as libsecret writes
    // it, so that the attributes are exactly the item's.
    GVariant* entries[] = {
        g.g_variant_new("{ss}", "xdg:schema", kSchemaName),
        g.g_variant_new("{ss}", "system", system.c_str()),
        g.g_variant_new("{ss}", "user", user.c_str()),
        g.g_variant_new("{ss}", "generation", generation.c_str()),
    };
    const VariantPtr attrs(g.g_variant_ref_sink(
        g.g_variant_new_array(nullptr, entries, sizeof entries / sizeof entries[0])));
    const VariantPtr name(g.g_variant_ref_sink(g.g_variant_new("s", label.c_str())));
    const TablePtr properties(g.g_hash_table_new(g.g_str_hash, g.g_str_equal));
    g.g_hash_table_insert(properties.get(), const_cast<char*>("org.freedesktop.Secret.Item.Label"),
                          name.get());
    g.g_hash_table_insert(properties.get(),
                          const_cast<char*>("org.freedesktop.Secret.Item.Attributes"), attrs.get());
    if (!ready()) return false;
    // The item is unlocked; a prompt here would ask the user to let this client replace it
    // (KeePassXC asks so even with its confirmation off), which a set does not wait for.
    const PromptScope scope{DeclinePrompts{}};
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                g.secret_service_create_item_dbus_path(
                    service_.get(), keyring.c_str(), properties.get(), value.get(),
                    SECRET_ITEM_CREATE_REPLACE, engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    gchar* path = g.secret_service_create_item_dbus_path_finish(service_.get(), result.get(), &raw);
    if (path == nullptr) {
        keyringGone_ = isGone(raw);
        promptDeclined_ = scope.declined();
        return fail(Step::Store, raw);
    }
    itemPath = path;
    g.g_free(path);
    return true;
}

// Every item of our schema whose attributes include `attrs`. Locked ones are unlocked first,
// with a prompt where one can be answered (prompt.h); those that stay locked are listed all the
// same.
bool Session::searchWithSecrets(GHashTable* attrs, ItemList& items) {
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      SECRET_SEARCH_LOAD_SECRETS);
    // The prompt that unlocks items is about the keyring they are in, the default one as a rule.
    const PromptScope scope(kDefaultAliasPath, "org.freedesktop.Secret.Collection");
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                api().secret_service_search(service_.get(), &schema(), attrs, flags,
                                            engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    items.reset(api().secret_service_search_finish(service_.get(), result.get(), &raw));
    if (raw != nullptr) return fail(Step::Search, raw);
    return true;
}

bool Session::searchItems(const Match& match, ItemInfos& items) {
    items.clear();
    Paths unlocked, locked;
    if (!searchPaths(match, unlocked, locked)) return false;
    Paths paths = unlocked;
    paths.insert(paths.end(), locked.begin(), locked.end());
    std::vector<bool> gone(paths.size(), false);
    std::string goneDetail;
    items.resize(paths.size());
    const bool loaded = many(
        paths.size(),
        [&](std::size_t i, auto cb, auto data) {
            getProperty(paths[i], "org.freedesktop.Secret.Item", "Attributes", cb, data);
        },
        [&](std::size_t i, GAsyncResult* result) {
            GError* raw = nullptr;
            const VariantPtr attributes = propertyOf(result, "a{ss}", &raw);
            if (!attributes) {
                // Another run may have removed it since the search; a later search tells.
                if (isGone(raw)) {
                    if (goneDetail.empty() && raw->message != nullptr) goneDetail = raw->message;
                    api().g_error_free(raw);
                    gone[i] = true;
                    return true;
                }
                return fail(Step::Search, raw);
            }
            items[i].path = paths[i];
            items[i].user = stringIn(attributes.get(), "user");
            items[i].generation = stringIn(attributes.get(), "generation");
            items[i].locked = i >= unlocked.size();
            return true;
        });
    if (!loaded) return false;
    if (std::find(gone.begin(), gone.end(), true) != gone.end()) {
        // An item that is still listed but cannot be loaded is not gone: the service refuses
        // to show it, and a run that cannot see an item must not act as if it were not there.
        Paths nowUnlocked, nowLocked;
        if (!searchPaths(match, nowUnlocked, nowLocked)) return false;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const bool listed =
                std::find(nowUnlocked.begin(), nowUnlocked.end(), paths[i]) != nowUnlocked.end() ||
                std::find(nowLocked.begin(), nowLocked.end(), paths[i]) != nowLocked.end();
            if (gone[i] && listed) {
                reason_ = notShownReason(goneDetail);
                return false;
            }
        }
    }
    ItemInfos found;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!gone[i]) found.push_back(std::move(items[i]));
    items = std::move(found);
    return true;
}

bool Session::searchPaths(const Match& match, Paths& unlocked, Paths& locked) {
    return endSearchPaths(beginSearchPaths(match, false), unlocked, locked);
}

Steps::Ticket Session::beginSearchPaths(const Match& match, bool anySchema) {
    // libsecret turns the attributes into the call's message before it returns.
    const TablePtr attrs = attributes(match.system, nullptr, match.generation);
    searches_.push_back(engine_.begin([&](auto cb, auto data) {
        api().secret_service_search_for_dbus_paths(service_.get(), anySchema ? nullptr : &schema(),
                                                   attrs.get(), engine_.cancellable(), cb, data);
    }));
    beginSession();
    return searches_.size() - 1;
}

bool Session::endSearchPaths(Ticket search, Paths& unlocked, Paths& locked) {
    ResultPtr result;
    if (!wait(searches_.at(search), result)) return false;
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

bool Session::unlockItems(const Paths& locked, Paths& unlocked) {
    unlocked.clear();
    if (locked.empty()) return true;
    // The prompt is about the keyring of the items: its unlock where it is locked, else the
    // question whether this client may use them.
    const PromptScope scope{ItemAccess{keyringOf(locked.front())}};
    return unlockPaths(locked, unlocked);
}

bool Session::unlockPaths(const Paths& objects, Paths& unlocked) {
    unlocked.clear();
    if (objects.empty()) return true;
    std::vector<const gchar*> paths;
    for (const std::string& path : objects) paths.push_back(path.c_str());
    paths.push_back(nullptr);
    ResultPtr result;
    if (!call(
            [&](auto cb, auto data) {
                api().secret_service_unlock_dbus_paths(service_.get(), paths.data(),
                                                       engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    gchar** done = nullptr;
    api().secret_service_unlock_dbus_paths_finish(service_.get(), result.get(), &done, &raw);
    unlocked = takePaths(done);
    if (raw != nullptr) return fail(Step::Search, raw);
    return true;
}

bool Session::removePaths(const Paths& unlocked, const Paths& locked, Paths& unconfirmed) {
    held_signals::changeBegins();
    if (!locked.empty()) {
        reason_ = lockedReason();
        return false;
    }
    // Only unlocked items are removed: a prompt here is a confirmation.
    const PromptScope scope(false);
    return many(
        unlocked.size(),
        [&](std::size_t i, auto cb, auto data) {
            api().secret_service_delete_item_dbus_path(service_.get(), unlocked[i].c_str(),
                                                       engine_.cancellable(), cb, data);
        },
        [&](std::size_t i, GAsyncResult* result) {
            return removed(result, unlocked[i], unconfirmed);
        });
}

bool Session::removed(GAsyncResult* result, const std::string& path, Paths& unconfirmed) {
    GError* raw = nullptr;
    if (api().secret_service_delete_item_dbus_path_finish(service_.get(), result, &raw))
        return true;
    // Another run may have removed the item since the search: what is gone is cleared.
    const Api& g = api();
    const GQuark dbus = g.g_dbus_error_quark();
    if (g.g_error_matches(raw, g.secret_error_get_quark(), SECRET_ERROR_NO_SUCH_OBJECT) ||
        g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
        g.g_error_free(raw);
        return true;
    }
    if (g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
        g.g_error_matches(raw, dbus, G_DBUS_ERROR_UNKNOWN_METHOD)) {
        if (unconfirmedDetail_.empty() && raw->message != nullptr)
            unconfirmedDetail_ = raw->message;
        unconfirmed.push_back(path);
        g.g_error_free(raw);
        return true;
    }
    return fail(Step::Delete, raw);
}

void Session::resume() { engine_.resume(); }

bool Session::fail(Step step, GError* raw) {
    const ErrorPtr error(raw);
    std::string detail =
        error && error->message != nullptr ? std::string(error->message) : std::string();
    fault_ = faultOf(error.get());
    if (fault_ == Fault::ServiceGone || (fault_ != Fault::TimedOut && serviceGone(error.get()))) {
        fault_ = Fault::ServiceGone;
        detail = busName_;
    } else if (step == Step::Session && fault_ == Fault::Other) {
        fault_ = Fault::SessionRefused;
    }
    reason_ = describe(step, fault_, detail, vaultBoundText());
    return false;
}

bool Session::serviceGone(const GError* error) {
    if (vanished_ || ownerSignal_ == 0) return vanished_;
    const Api& g = api();
    // What a call meets when the service's connection closes under it: no reply, or no owner of
    // its name. Whether the service is gone the bus tells, having handled its going first.
    const GQuark dbus = g.g_dbus_error_quark();
    bool suspect = error != nullptr && error->domain == g.promptDomain &&
                   static_cast<Fault>(error->code) == Fault::PromptFailed;
    for (const auto code : {G_DBUS_ERROR_NO_REPLY, G_DBUS_ERROR_SERVICE_UNKNOWN,
                            G_DBUS_ERROR_NAME_HAS_NO_OWNER, G_DBUS_ERROR_DISCONNECTED})
        suspect = suspect || g.g_error_matches(error, dbus, code);
    if (!suspect || engine_.timedOut()) return false;
    ResultPtr result;
    if (!engine_.call(
            [&](auto cb, auto data) {
                g.g_dbus_connection_call(
                    connection_.get(), kBusName, kBusPath, kBusName, "NameHasOwner",
                    g.g_variant_new("(s)", busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                    static_cast<int>(kVaultBoundMs), engine_.cancellable(), cb, data);
            },
            result))
        return vanished_;
    GError* raw = nullptr;
    const VariantPtr reply(g.g_dbus_connection_call_finish(connection_.get(), result.get(), &raw));
    if (!reply) {
        g.g_error_free(raw);
        return vanished_;
    }
    if (std::string_view(g.g_variant_get_type_string(reply.get())) == "(b)") {
        const VariantPtr has(g.g_variant_get_child_value(reply.get(), 0));
        vanished_ = vanished_ || !g.g_variant_get_boolean(has.get());
    }
    return vanished_;
}

bool Session::sessionLost(const GError* error) const {
    const Api& g = api();
    if (error == nullptr || !service_) return false;
    // The protocol's own error for it, or (kwalletd) a refusal that names the session's path.
    gchar* remote = g.g_dbus_error_get_remote_error(error);
    const bool noSession =
        remote != nullptr && std::string_view(remote) == "org.freedesktop.Secret.Error.NoSession";
    g.g_free(remote);
    if (noSession) return true;
    const gchar* path = g.secret_service_get_session_dbus_path(service_.get());
    return path != nullptr && error->message != nullptr && namesObject(error->message, path);
}

Fault Session::faultOf(const GError* error) const {
    const Api& g = api();
    if (engine_.timedOut()) return Fault::TimedOut;
    if (error == nullptr) return Fault::Other;
    // A prompt's end carries its fault as the code.
    if (error->domain == g.promptDomain) return static_cast<Fault>(error->code);
    if (g.g_error_matches(error, g.secret_error_get_quark(), SECRET_ERROR_IS_LOCKED))
        return Fault::Locked;
    if (sessionLost(error)) return Fault::SessionLost;
    const GQuark dbus = g.g_dbus_error_quark();
    if (g.g_error_matches(error, dbus, G_DBUS_ERROR_ACCESS_DENIED)) return Fault::AccessDenied;
    for (const auto code : {G_DBUS_ERROR_SERVICE_UNKNOWN, G_DBUS_ERROR_NAME_HAS_NO_OWNER,
                            G_DBUS_ERROR_SPAWN_EXEC_FAILED, G_DBUS_ERROR_SPAWN_CHILD_EXITED,
                            G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND, G_DBUS_ERROR_SPAWN_FAILED})
        if (g.g_error_matches(error, dbus, code)) return Fault::NoService;
    return Fault::Other;
}

}  // namespace secret_service
