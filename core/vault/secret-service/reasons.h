// What the Secret Service vault tells the user: the reason a step failed, and the sentences that
// say what the keyring holds for a system afterwards. Plain code over plain types, with no client
// library in it. Every text here is a whole sentence that ends with a full stop.
#pragma once

#include <string>
#include <string_view>

#include "vault/secret-service/order.h"

namespace secret_service {

// The step of the conversation with the service that failed.
// Bus: the bus that DBUS_SESSION_BUS_ADDRESS names; RuntimeBus: the one at $XDG_RUNTIME_DIR/bus;
// Session: the encrypted session that a secret travels in.
enum class Step { Bus, RuntimeBus, Service, Session, Store, Search, Delete, Keyrings };

// What kind of error the step met, as the session tells it from the error it got.
enum class Fault {
    Other,           // any error not named below
    TimedOut,        // the service left a call unanswered for the vault's bound
    Locked,          // the service says the item or keyring is locked
    AccessDenied,    // the bus refused the call
    NoService,       // nobody owns the service's name, or it could not be started
    ServiceGone,     // the service that answered the run left the bus during it (the detail is
                     // the name it had there)
    SessionRefused,  // the service refused to open an encrypted session
    SessionLost,     // the service refused a secret, saying it cannot find the session it came in
    // A prompt that the service handed out (prompt.h):
    NotConfirmed,      // a confirmation nobody gave in time (the keyring is not locked)
    Dismissed,         // a confirmation that was dismissed
    UnlockUnanswered,  // the prompt that unlocks the keyring was not answered in time
    UnlockDismissed,   // the prompt that unlocks the keyring was dismissed
    PromptFailed,      // the service could not show its prompt
    // The prompt that asks the user whether this client may use items of an open keyring
    // (KeePassXC's confirmation of access):
    AccessNotAsked,    // not shown, as nobody is at a display to answer it
    AccessUnanswered,  // nobody answered it in time
    AccessDismissed,   // it was dismissed
};

// How long a prompt may wait for an answer when nobody is at a display to give one: a service
// whose confirmation is off completes it by itself at once.
inline constexpr unsigned kHeadlessPromptMs = 3000;

// Whether a prompt that the service hands out is run, and for how long at most (milliseconds).
// `locked`: the keyring it is about is locked, so that it is the prompt that unlocks it;
// `display`: someone may be there to answer (DISPLAY or WAYLAND_DISPLAY is set); `access`: the
// prompt asks whether this client may use items of the keyring, which only a person answers.
struct PromptPlan {
    bool run = false;
    unsigned waitMs = 0;
};
PromptPlan planPrompt(bool locked, bool display, unsigned boundMs, bool access = false);
// What a prompt that ended without its result means, as a fault of the step that asked for it.
enum class PromptEnd { NoAnswer, Dismissed, Failed };
Fault promptFault(PromptEnd end, bool locked, bool access = false);

// Whether the service's words `text` name the object at `path`, the whole path (a service's
// session/3 is not its session/31).
bool namesObject(std::string_view text, std::string_view path);

// The reason for the failure of `step` with `fault`; `detail` is the service's own words, or
// empty; `bound` the vault's bound in words.
std::string describe(Step step, Fault fault, const std::string& detail, const std::string& bound);

std::string timeoutReason(const std::string& bound);
// The session bus at `address` took the connection and did not answer within `bound`; `runtime`:
// the address is the socket at $XDG_RUNTIME_DIR/bus, else DBUS_SESSION_BUS_ADDRESS names it.
std::string busSilentReason(bool runtime, const std::string& address, const std::string& bound);
// No session bus could be reached at `address` (as above); `detail` is GDBus's own words.
std::string busFailedReason(bool runtime, const std::string& address, const std::string& detail);
// The service that answered the run, `name` on the bus, left it during the run.
std::string serviceGoneReason(const std::string& name);
// The well-known name on the session bus that the runs of the command take turns with.
inline constexpr const char* kTurnName = "org.orvane.Security.DefaultLogon.Writer";
// The name that runs take turns with was held for longer than `bound`: by the process `pid`,
// another run of this command where `thisCommand`, else any program of the user; by whom is not
// said where `pid` is 0 (the bus did not tell).
std::string turnHeldReason(const std::string& bound, unsigned long pid = 0,
                           bool thisCommand = false);
// The session bus refused the name that the command's runs take turns with.
std::string turnRefusedReason(const std::string& detail);
// No session bus: DBUS_SESSION_BUS_ADDRESS is unset, and no socket of this user is at
// `runtimeBus`, the $XDG_RUNTIME_DIR/bus that was looked at (empty: XDG_RUNTIME_DIR is unset).
std::string noBusReason(const std::string& runtimeBus);
// A keyring (or an item in it) is locked, and no prompt could unlock it.
std::string lockedReason();
// The same, of the keyring `label`.
std::string lockedReason(const std::string& label);
// The keyring `label` is locked, so that what it holds can be neither found nor removed.
std::string lockedKeyringReason(const std::string& label);
// The service was asked to let this command use a default logon of an open keyring, and its
// answer left the logon out of this command's reach (its user denied the access).
std::string accessDeniedReason();
// The service has no default keyring, and making one needs a prompt.
std::string noKeyringReason();
std::string notRemovedReason(const std::string& detail);
std::string notShownReason(const std::string& detail);
std::string noPasswordReason();
std::string notUtf8Reason(const char* what);
// A set whose new item cannot be kept for `system`: the item with `generation` orders after every
// generation the command can write. Who wrote that item is not known: any program can store one.
std::string outrankedReason(const std::string& system, const std::string& generation);
// The same before the set writes anything, and what the keyring holds for the system (`held`).
std::string unpassableReason(const std::string& system, const ItemInfos& held);
// A set's notice: the logon went into the keyring that the service keeps in memory only (the
// default alias names it), so that it lasts until the session ends.
std::string sessionOnlyNotice();
// After a rewrite in place that went unanswered: the system keeps its one item of `user`, and
// whether it holds the new password is not known.
std::string rewriteUnknownSentence(const std::string& user);

// After a set that failed: what the keyring holds for the system, and of several logons the one
// that the suite's programs read (keptItem). `now` is what a search found, `generation` marks the
// item of this run (empty for none), `before` what the run found first.
std::string heldSentence(const ItemInfos& now, const std::string& generation,
                         const ItemInfos& before);
// The same when no search answers: what the run knows. `user` is the new logon's.
std::string uncertainSentence(const ItemInfos& before, const std::string& user, bool takenBack);

// After a clear that failed: what is left of what it set out to remove (`left` of `wanted`), or
// that this could not be found out (`known` false). `oneSystem`: a clear of one system.
std::string leftSentence(bool oneSystem, bool known, std::size_t left, std::size_t wanted);

}  // namespace secret_service
