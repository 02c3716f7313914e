// The runs of the command take turns while they change the Secret Service.
//
// A service may not bear two clients changing the same items at once: KeePassXC 2.7 crashes when
// two of them remove the same item together, and overlapping sets of one system each remove the
// older items. So a run that changes the vault first owns a well-known name on the session bus,
// queued behind any run that owns it now, and gives it up when its last change and check are
// done. The bus gives the name up for a run whose connection closes, so a run that dies cannot
// keep the others waiting. Reads take no turn.
//
// Any program of this user may own the name as well. That can only make a run wait, never for
// longer than the vault's bound, after which it fails and changes nothing; it cannot change what
// a run writes or reads. Runs also still converge when other programs change the same items
// beside them (order.h), so the turn is about the service's health, not the result.
#include <chrono>
#include <string_view>

#include "vault/secret-service/session.h"

namespace secret_service {
namespace {

// A D-Bus well-known name: dot-separated elements of letters, digits and underscores, none
// starting with a digit.
constexpr const char* kTurnName = "org.orvane.Security.DefaultLogon.Writer";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

// The replies of RequestName.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kInQueue = 2;
constexpr guint32 kAlreadyOwner = 4;

void onNameAcquired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                    GVariant*, gpointer data) {
    *static_cast<bool*>(data) = true;
}

}  // namespace

bool Session::takeTurn() {
    if (turnGiven_) return true;
    const Api& g = api();
    const auto asked = std::chrono::steady_clock::now();
    // The bus says that the name has come to this connection once a run before it gives it up;
    // the subscription is made first, so that the word cannot come before it.
    if (turnSignal_ == 0)
        turnSignal_ = g.g_dbus_connection_signal_subscribe(
            connection_.get(), kBusName, kBusName, "NameAcquired", kBusPath, kTurnName,
            G_DBUS_SIGNAL_FLAGS_NONE, onNameAcquired, &turnGiven_, nullptr);
    ResultPtr result;
    turnAsked_ = true;
    // Flags 0: queued behind the owner, and no taking the name from it.
    if (!call(
            [&](auto cb, auto data) {
                g.g_dbus_connection_call(
                    connection_.get(), kBusName, kBusPath, kBusName, "RequestName",
                    g.g_variant_new("(su)", kTurnName, 0U), nullptr, G_DBUS_CALL_FLAGS_NONE,
                    static_cast<int>(kVaultBoundMs), engine_.cancellable(), cb, data);
            },
            result))
        return false;
    GError* raw = nullptr;
    const VariantPtr reply(g.g_dbus_connection_call_finish(connection_.get(), result.get(), &raw));
    if (!reply) {
        const ErrorPtr error(raw);
        reason_ = turnRefusedReason(error && error->message != nullptr ? error->message : "");
        return false;
    }
    guint32 answer = 0;
    if (std::string_view(g.g_variant_get_type_string(reply.get())) == "(u)") {
        const VariantPtr value(g.g_variant_get_child_value(reply.get(), 0));
        answer = g.g_variant_get_uint32(value.get());
    }
    if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
        turnGiven_ = true;
        return true;
    }
    if (answer != kInQueue) {
        reason_ = turnRefusedReason("RequestName answered " + std::to_string(answer));
        return false;
    }
    // The wait counts against the same bound as the call that asked.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - asked)
                            .count();
    const unsigned left =
        waited < kVaultBoundMs ? kVaultBoundMs - static_cast<unsigned>(waited) : 0U;
    if (left > 0 && engine_.runUntil(turnGiven_, left)) return true;
    // The place in the queue goes at once, so that the name does not come to a run that has
    // given up on it.
    releaseTurn();
    reason_ = turnHeldReason(vaultBoundText());
    return false;
}

void Session::releaseTurn() {
    const Api& g = api();
    if (turnSignal_ != 0) {
        g.g_dbus_connection_signal_unsubscribe(connection_.get(), turnSignal_);
        turnSignal_ = 0;
    }
    if (!turnAsked_) return;
    turnAsked_ = false;
    turnGiven_ = false;
    // No answer is waited for: the bus acts on the call in the order it comes, and should the
    // run end before it is sent, the bus gives the name up with the connection.
    g.g_dbus_connection_call(connection_.get(), kBusName, kBusPath, kBusName, "ReleaseName",
                             g.g_variant_new("(s)", kTurnName), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                             nullptr, nullptr, nullptr);
}

}  // namespace secret_service
