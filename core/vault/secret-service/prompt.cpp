#include "vault/secret-service/prompt.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "signals/held_signals.h"
#include "vault/bound.h"
#include "vault/secret-service/reasons.h"

namespace secret_service {
namespace {

thread_local PromptScope* gScope = nullptr;

// A signal that comes while a prompt runs, in a process that holds signals
// (orvcore/signals.h), dismisses the prompt; it then ends the process, or the change that the
// prompt was part of first. Without that, the library leaves signals alone, and a signal ends the
// process with the prompt still open.

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// How often a running prompt looks whether it is to be given up.
constexpr unsigned kTickMs = 50;
constexpr const char* kPromptInterface = "org.freedesktop.Secret.Prompt";

// One prompt, from the moment the service handed it out until its task has returned.
struct PromptRun {
    GTask* task = nullptr;
    GDBusConnection* connection = nullptr;  // the prompt proxy's, not owned
    std::string bus;
    std::string path;
    bool locked = false;
    bool access = false;   // asks whether this client may use items (ItemAccess)
    bool holding = false;  // holds signals
    bool dismissing = false;
    bool finished = false;
    // What still refers to the run: its end, the Prompt call's answer, the signal subscriptions
    // (the second one only where the service has a unique name to watch).
    int holds = 3;
    PromptEnd end = PromptEnd::NoAnswer;
    guint subscription = 0;
    // The bus's word that the service's connection closed while the prompt was shown.
    guint ownerWatch = 0;
    GSource* tick = nullptr;
    std::chrono::steady_clock::time_point deadline;

    GCancellable* cancellable() const { return api().g_task_get_cancellable(task); }
};

GError* promptError(Fault fault, const char* detail) {
    return api().g_error_new_literal(api().promptDomain, static_cast<int>(fault),
                                     detail != nullptr ? detail : "");
}

void release(gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    if (--run->holds == 0) delete run;
}

// Ends the run: its task returns `value` (taken), or `error` when value is null.
void finish(PromptRun* run, GVariant* value, GError* error) {
    const Api& g = api();
    run->finished = true;
    if (run->subscription != 0)
        g.g_dbus_connection_signal_unsubscribe(run->connection, run->subscription);
    if (run->ownerWatch != 0)
        g.g_dbus_connection_signal_unsubscribe(run->connection, run->ownerWatch);
    if (run->tick != nullptr) {
        g.g_source_destroy(run->tick);
        g.g_source_unref(run->tick);
        run->tick = nullptr;
    }
    if (value != nullptr)
        g.g_task_return_pointer(run->task, value,
                                reinterpret_cast<GDestroyNotify>(g.g_variant_unref));
    else
        g.g_task_return_error(run->task, error);
    g.g_object_unref(run->task);
    const bool holding = run->holding;
    release(run);
    if (holding) held_signals::promptEnds();
}

void onDismissed(GObject*, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    GError* raw = nullptr;
    GVariant* reply = api().g_dbus_connection_call_finish(run->connection, result, &raw);
    if (reply != nullptr) api().g_variant_unref(reply);
    if (raw != nullptr) api().g_error_free(raw);
    finish(run, nullptr, promptError(promptFault(run->end, run->locked, run->access), nullptr));
}

// Dismisses the prompt, then ends the run with `end`.
void dismiss(PromptRun* run, PromptEnd end) {
    if (run->dismissing) return;
    run->dismissing = true;
    run->end = end;
    // Not cancellable: the dismissal must reach the service after the bound too; the call's own
    // time-out is the grace the engine gives.
    api().g_dbus_connection_call(run->connection, run->bus.c_str(), run->path.c_str(),
                                 kPromptInterface, "Dismiss", nullptr, nullptr,
                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, onDismissed, run);
}

gboolean onTick(gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    if (!run->dismissing &&
        (held_signals::arrived() != 0 || api().g_cancellable_is_cancelled(run->cancellable()) ||
         std::chrono::steady_clock::now() >= run->deadline))
        dismiss(run, PromptEnd::NoAnswer);
    return G_SOURCE_CONTINUE;
}

void onCompleted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                 GVariant* parameters, gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    if (run->dismissing || run->finished) return;
    const Api& g = api();
    if (std::string_view(g.g_variant_get_type_string(parameters)) != "(bv)") return;
    const VariantPtr dismissed(g.g_variant_get_child_value(parameters, 0));
    if (g.g_variant_get_boolean(dismissed.get()))
        return finish(
            run, nullptr,
            promptError(promptFault(PromptEnd::Dismissed, run->locked, run->access), nullptr));
    const VariantPtr boxed(g.g_variant_get_child_value(parameters, 1));
    finish(run, g.g_variant_get_variant(boxed.get()), nullptr);
}

// A service that crashes or is killed while its prompt is shown never completes it: the bus's
// word that its name has no owner any more ends the prompt at once, with that as the reason.
void onOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant* parameters, gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    const Api& g = api();
    // A dismissal under way ends the run by its own answer, which then comes at once.
    if (run->finished || run->dismissing ||
        std::string_view(g.g_variant_get_type_string(parameters)) != "(sss)")
        return;
    const VariantPtr owner(g.g_variant_get_child_value(parameters, 2));
    if (*g.g_variant_get_string(owner.get(), nullptr) != '\0') return;
    finish(run, nullptr, promptError(Fault::ServiceGone, nullptr));
}

void onPromptCalled(GObject*, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    GError* raw = nullptr;
    GVariant* reply = api().g_dbus_connection_call_finish(run->connection, result, &raw);
    if (reply != nullptr) api().g_variant_unref(reply);
    const ErrorPtr error(raw);
    if (error && !run->dismissing && !run->finished)
        finish(run, nullptr, promptError(Fault::PromptFailed, error->message));
    release(run);
}

// The keyring's lock is known: the prompt runs, or is refused at once.
void decide(PromptRun* run, bool locked) {
    const Api& g = api();
    run->locked = locked;
    const PromptPlan plan = planPrompt(locked, hasDisplay(), kVaultBoundMs, run->access);
    if (!plan.run) {
        run->holds = 1;  // no call, no subscription
        return finish(
            run, nullptr,
            promptError(locked ? Fault::Locked : Fault::AccessNotAsked, "prompt refused"));
    }
    if (held_signals::arrived() != 0) {
        // A signal came during the change: nothing more is shown, and the change ends without.
        g.g_dbus_connection_call(run->connection, run->bus.c_str(), run->path.c_str(),
                                 kPromptInterface, "Dismiss", nullptr, nullptr,
                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kVaultBoundMs),
                                 nullptr, nullptr, nullptr);
        run->holds = 1;
        return finish(run, nullptr,
                      promptError(promptFault(PromptEnd::NoAnswer, locked, run->access), nullptr));
    }
    run->holding = true;
    held_signals::promptBegins();
    run->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(plan.waitMs);
    run->subscription = g.g_dbus_connection_signal_subscribe(
        run->connection, nullptr, kPromptInterface, "Completed", run->path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onCompleted, run, release);
    if (!run->bus.empty() && run->bus.front() == ':') {
        ++run->holds;
        run->ownerWatch = g.g_dbus_connection_signal_subscribe(
            run->connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", run->bus.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, onOwnerChanged,
            run, release);
    }
    run->tick = g.g_timeout_source_new(kTickMs);
    g.g_source_set_callback(run->tick, onTick, run, nullptr);
    g.g_source_attach(run->tick, g.g_main_context_get_thread_default());
    // No window to be transient for: the service shows the prompt on its own.
    g.g_dbus_connection_call(run->connection, run->bus.c_str(), run->path.c_str(), kPromptInterface,
                             "Prompt", g.g_variant_new("(s)", ""), nullptr,
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kVaultBoundMs),
                             nullptr, onPromptCalled, run);
}

void onLocked(GObject*, GAsyncResult* result, gpointer data) {
    auto* run = static_cast<PromptRun*>(data);
    const Api& g = api();
    GError* raw = nullptr;
    const VariantPtr reply(g.g_dbus_connection_call_finish(run->connection, result, &raw));
    bool locked = false;
    // "Locked" is said only when the service says so: a keyring whose lock cannot be read is
    // taken as not locked, and its prompt is run.
    if (reply && std::string_view(g.g_variant_get_type_string(reply.get())) == "(v)") {
        const VariantPtr boxed(g.g_variant_get_child_value(reply.get(), 0));
        const VariantPtr value(g.g_variant_get_variant(boxed.get()));
        locked = std::string_view(g.g_variant_get_type_string(value.get())) == "b" &&
                 g.g_variant_get_boolean(value.get());
    }
    if (raw != nullptr) g.g_error_free(raw);
    decide(run, locked);
}

void promptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType*,
                 GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
    const Api& g = api();
    auto* proxy = reinterpret_cast<GDBusProxy*>(prompt);
    auto* run = new PromptRun;
    run->task = g.g_task_new(self, cancellable, callback, data);
    run->connection = g.g_dbus_proxy_get_connection(proxy);
    gchar* owner = g.g_dbus_proxy_get_name_owner(proxy);
    run->bus = owner != nullptr ? owner : "org.freedesktop.secrets";
    g.g_free(owner);
    run->path = g.g_dbus_proxy_get_object_path(proxy);
    run->access = gScope != nullptr && gScope->access();
    if (gScope != nullptr && gScope->declines()) {
        // Nothing is shown: the service's prompt goes at once, and the caller takes another way.
        gScope->markDeclined();
        g.g_dbus_connection_call(run->connection, run->bus.c_str(), run->path.c_str(),
                                 kPromptInterface, "Dismiss", nullptr, nullptr,
                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kVaultBoundMs),
                                 nullptr, nullptr, nullptr);
        run->holds = 1;  // no call of ours to wait for, no subscription
        return finish(run, nullptr, promptError(Fault::NotConfirmed, "prompt declined"));
    }
    if (gScope == nullptr || gScope->lockedPath().empty())
        return decide(run, gScope != nullptr && gScope->locked());
    g.g_dbus_connection_call(run->connection, run->bus.c_str(), gScope->lockedPath().c_str(),
                             "org.freedesktop.DBus.Properties", "Get",
                             g.g_variant_new("(ss)", gScope->lockedInterface(), "Locked"), nullptr,
                             G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(kVaultBoundMs),
                             cancellable, onLocked, run);
}

GVariant* promptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(
        api().g_task_propagate_pointer(reinterpret_cast<GTask*>(result), error));
}

// The command makes no call that waits in place; one that would gets a refusal.
GVariant* promptSync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*,
                     GError** error) {
    *error = promptError(Fault::PromptFailed, "a prompt that waits in place is not run");
    return nullptr;
}

}  // namespace

PromptScope::PromptScope(std::string lockedPath, const char* lockedInterface)
    : lockedPath_(std::move(lockedPath)), lockedInterface_(lockedInterface), outer_(gScope) {
    gScope = this;
}

PromptScope::PromptScope(bool locked) : locked_(locked), outer_(gScope) { gScope = this; }

PromptScope::PromptScope(DeclinePrompts) : declines_(true), outer_(gScope) { gScope = this; }

PromptScope::PromptScope(ItemAccess access)
    : lockedPath_(std::move(access.keyring)),
      lockedInterface_("org.freedesktop.Secret.Collection"),
      access_(true),
      outer_(gScope) {
    gScope = this;
}

PromptScope::~PromptScope() { gScope = outer_; }

namespace {

void onKeyringChange(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GVariant*, gpointer data) {
    *static_cast<bool*>(data) = true;
}

}  // namespace

KeyringChanges::KeyringChanges(GDBusConnection* connection, const std::string& bus)
    : connection_(connection) {
    const Api& g = api();
    // Any member at any path: the Collection interface's signals are about its items, the
    // Service interface's about its collections.
    collections_ = g.g_dbus_connection_signal_subscribe(
        connection_, bus.c_str(), "org.freedesktop.Secret.Collection", nullptr, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onKeyringChange, &seen_, nullptr);
    service_ = g.g_dbus_connection_signal_subscribe(
        connection_, bus.c_str(), "org.freedesktop.Secret.Service", nullptr, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onKeyringChange, &seen_, nullptr);
}

KeyringChanges::~KeyringChanges() {
    // Once unsubscribed, no signal still queued reaches the flag.
    const Api& g = api();
    g.g_dbus_connection_signal_unsubscribe(connection_, collections_);
    g.g_dbus_connection_signal_unsubscribe(connection_, service_);
}

void initServiceClass(gpointer klass, gpointer) {
    auto* service = static_cast<SecretServiceClass*>(klass);
    service->prompt_sync = promptSync;
    service->prompt_async = promptAsync;
    service->prompt_finish = promptFinish;
}

}  // namespace secret_service
