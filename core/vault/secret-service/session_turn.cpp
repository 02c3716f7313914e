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
// beside them (order.h), so the turn is about the service's health, not the result. A run that
// gives up waiting says who held the name, by the process the bus names as its owner.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "vault/secret-service/session.h"

namespace secret_service {
namespace {

// The replies of RequestName.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kInQueue = 2;
constexpr guint32 kAlreadyOwner = 4;

// How long the bus may take to say who holds the turn, once the run has waited out its bound.
constexpr int kHolderAskMs = 1000;

// Whether the process `pid` runs the very program file that this one does: the same file (device
// and inode) behind /proc/PID/exe as behind /proc/self/exe, whatever path each was started by.
// The bus tells only which process owns the name, and any program may own it; the process's
// name or command line is whatever it chose to be. A run of another copy of the command counts
// as another program, as does a program that links the library.
bool runsThisProgram(unsigned long pid) {
    struct stat holder {};
    struct stat self {};
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    return ::stat(exe.c_str(), &holder) == 0 && ::stat("/proc/self/exe", &self) == 0 &&
           holder.st_dev == self.st_dev && holder.st_ino == self.st_ino;
}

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
    // The key exchange goes on while the run waits. The list of keyrings that open() asked for
    // may be out of date by the time the turn comes: it is asked for again then.
    beginSession();
    keyringList_ = Pending{};
    if (left > 0 && engine_.runUntil(turnGiven_, left)) return true;
    // Who holds it is asked before the place in the queue goes, and that goes at once, so that
    // the name does not come to a run that has given up on it.
    const unsigned long holder = turnHolder();
    releaseTurn();
    reason_ = turnHeldReason(vaultBoundText(), holder, holder != 0 && runsThisProgram(holder));
    return false;
}

unsigned long Session::turnHolder() {
    const Api& g = api();
    // The wait used up the bound, which may have ended with it: the question gets one more.
    engine_.resume();
    ResultPtr result;
    // The bus answers for the name's owner. Its own time-out keeps the question short.
    if (!call(
            [&](auto cb, auto data) {
                g.g_dbus_connection_call(
                    connection_.get(), kBusName, kBusPath, kBusName, "GetConnectionUnixProcessID",
                    g.g_variant_new("(s)", kTurnName), nullptr, G_DBUS_CALL_FLAGS_NONE,
                    kHolderAskMs, engine_.cancellable(), cb, data);
            },
            result))
        return 0;
    GError* raw = nullptr;
    const VariantPtr reply(g.g_dbus_connection_call_finish(connection_.get(), result.get(), &raw));
    const ErrorPtr error(raw);
    if (!reply || std::string_view(g.g_variant_get_type_string(reply.get())) != "(u)") return 0;
    const VariantPtr value(g.g_variant_get_child_value(reply.get(), 0));
    return g.g_variant_get_uint32(value.get());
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
