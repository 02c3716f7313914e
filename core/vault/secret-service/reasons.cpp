/*
 * Turns the failures and uncertain ends of the command's work with the Secret Service into
 * finished text for the user, and makes the two small decisions that a prompt needs. In
 * prompt.cpp, planPrompt says whether and how long a prompt may run, and promptFault turns the way
 * it ended into a Fault. describe then picks the words for a Step and a Fault, while the other
 * reasons are for cases that have a function of their own. The later functions tell what the
 * keyring holds after a set or a clear, from lists of items taken before and after it. Hints and
 * details are clauses without a full stop, joined with "; " or brackets, and they pass through
 * sentence() once at the end. Nothing here keeps state between calls.
 */
#include "vault/secret-service/reasons.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/shell_word.h"
#include "vault/sentence.h"
#include "vault/vault_choice.h"

namespace secret_service {
namespace {

// Names the vault.conf that this run reads, where XDG_CONFIG_HOME puts it.
std::string noBusHint() {
    // Empty when no path could be made; the hint then names the usual place, so that the sentence
    // never ends in a bare "in".
    const std::string conf = userVaultConfPath();
    return "start a D-Bus session and a Secret Service such as gnome-keyring, or, where no "
           "session runs (SSH, cron, containers), keep default logons in the password store of "
           "pass: after pass init KEYID, put the line vault = password-store in " +
           (conf.empty() ? std::string("~/.config/orvane/vault.conf") : conf);
}
// A clause for the end of a sentence: it starts in lower case and has no full stop, as describe
// puts it after "; " and sentence() closes the whole.
constexpr const char* kNoServiceHint =
    "start a Secret Service such as gnome-keyring (gnome-keyring-daemon --start "
    "--components=secrets)";
// Where a service asks its user whether a client may use an item (KeePassXC does while its
// database is open, for every item that another client made), and how to let it.
constexpr const char* kAccessWhat =
    "the Secret Service asks its user to confirm that this command may use the default logon "
    "(KeePassXC asks so for an item that another program, or an earlier run of this command, "
    "stored, while its setting \"Confirm when passwords are retrieved by clients\" is on)";
// Goes with kAccessWhat: the reasons about access put their own middle part between the two, so a
// change to either must still read on from that part.
constexpr const char* kAccessHint =
    "run the command at the desktop where KeePassXC runs and allow the access in its Access "
    "Request window, or turn that setting off (KeePassXC: Tools, Settings, Secret Service "
    "Integration), and try again";
// Unlocking needs a prompt, and a console command has nobody to answer one.
constexpr const char* kUnlockHint =
    "unlock the keyring (for example by logging in to the desktop session) and try again";

// The one place where a reason of the Secret Service gets its full stop.
std::string sentence(std::string clause) { return asSentence(std::move(clause)); }

// The space before the bracket is part of the result, so callers add the text straight after a
// word: "refused" gives " (refused)", and an empty detail gives nothing, with no stray space or
// empty brackets.
std::string inBrackets(const std::string& detail) {
    return detail.empty() ? std::string() : " (" + detail + ")";
}

// "of the user X", or how a logon without a user ID is named.
std::string userPhrase(const std::string& user) {
    // Both forms must read on after "default logon", "one" or "the logon", as the sentences
    // further down place them there.
    return user.empty() ? std::string("without a user ID") : "of the user " + user;
}

}  // namespace

// decide in prompt.cpp calls this once the lock is known. A plan that does not run becomes
// Fault::Locked or Fault::AccessNotAsked there; otherwise waitMs sets the deadline that the
// prompt's tick checks. With a bound of 8000 ms and no display, the wait is 4000 ms or
// kHeadlessPromptMs, whichever is less; at a display it is the full 8000 ms.
PromptPlan planPrompt(bool locked, bool display, unsigned boundMs, bool access) {
    // A script on a machine with no display fails at once on a locked keyring, as nobody can
    // unlock it, and on a question whether it may use an item, which only a person answers; a
    // confirmation may complete by itself, so it gets a few seconds.
    if ((locked || access) && !display) return {};
    // Half the bound at most, so that the bound of the call that asked for it does not pass first.
    return {true, display ? boundMs : std::min(kHeadlessPromptMs, boundMs / 2)};
}

// A run can be both locked and about access, as a scope made with ItemAccess also has its
// keyring's lock read. The lock comes first, because the prompt then unlocks the keyring: with
// both flags set, NoAnswer gives UnlockUnanswered, not AccessUnanswered.
Fault promptFault(PromptEnd end, bool locked, bool access) {
    switch (end) {
        case PromptEnd::NoAnswer:
            return locked   ? Fault::UnlockUnanswered
                   : access ? Fault::AccessUnanswered
                            : Fault::NotConfirmed;
        case PromptEnd::Dismissed:
            return locked   ? Fault::UnlockDismissed
                   : access ? Fault::AccessDismissed
                            : Fault::Dismissed;
        default:
            return Fault::PromptFailed;
    }
}

// Whether the text holds the path as a whole and not as the start of a longer one. For "/a/b" in
// "/a/b1 and /a/b.", the match at 0 is followed by "1" and is passed over; the one at 10 is
// followed by "." and counts.
bool namesObject(std::string_view text, std::string_view path) {
    // An empty path is found at the start of every text, so without this test it could pass for
    // one that is named.
    if (path.empty()) return false;
    // The search goes on one character after a rejected match, so a longer path that comes first
    // does not hide the exact one behind it.
    for (std::size_t at = text.find(path); at != std::string_view::npos;
         at = text.find(path, at + 1)) {
        const std::size_t end = at + path.size();
        // The end of the text is tested first, so that text[end] is read only inside it. The cast
        // is needed because std::isalnum is undefined for a negative char, which a byte of UTF-8
        // text can be.
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) ||
                                    text[end] == '_' || text[end] == '/'))
            return true;
    }
    return false;
}

namespace {

// The reason of a prompt that ended without its result, or empty for another fault.
std::string promptReason(Fault fault, const std::string& said, const std::string& bound) {
    switch (fault) {
        // Names both waits, as this function is not told whether there was a display: planPrompt
        // gives a confirmation the whole bound at one and a shorter time without.
        case Fault::NotConfirmed:
            return sentence(
                "the Secret Service wants a confirmation that this command may use it, and none "
                "came in the few seconds it waits without a display (or within " +
                bound +
                " at one); confirm the access where the service asks for it, or turn off its "
                "confirmation for this command, and try again");
        case Fault::Dismissed:
            return sentence("the Secret Service asked for a confirmation, and it was dismissed" +
                            said + "; confirm the access where the service asks, and try again");
        case Fault::UnlockUnanswered:
            return sentence(
                "the keyring is locked, and nobody answered the prompt that unlocks it "
                "within " +
                bound + "; " + kUnlockHint);
        case Fault::UnlockDismissed:
            return sentence("the keyring is locked, and the prompt that unlocks it was dismissed" +
                            said + "; " + kUnlockHint);
        case Fault::AccessNotAsked:
            return sentence(std::string(kAccessWhat) +
                            ", and without a display (DISPLAY and WAYLAND_DISPLAY are not set) "
                            "nobody can be asked; " +
                            kAccessHint);
        case Fault::AccessUnanswered:
            return sentence(std::string(kAccessWhat) + ", and nobody answered within " + bound +
                            "; " + kAccessHint);
        case Fault::AccessDismissed:
            return sentence(std::string(kAccessWhat) +
                            ", and the question was dismissed, or the access denied" + said + "; " +
                            kAccessHint);
        case Fault::PromptFailed:
            return sentence("the Secret Service could not show the prompt it asked for" + said +
                            "; check that it (for example gnome-keyring-daemon) works");
        // The empty text is a signal to describe that the fault is not about a prompt and that its
        // own tests go on; no case above may return it.
        default:
            return "";
    }
}

}  // namespace

// The order of the tests decides which sentence wins: first the bus steps, then the faults that
// read the same at whatever step they come, then the session and the missing service, and last the
// step itself. So Step::Store with Fault::NoService says that no service answers, not that the
// store was refused. A new fault that needs words of its own must be tested before the switch or
// inside its step's case.
std::string describe(Step step, Fault fault, const std::string& detail, const std::string& bound) {
    const std::string said = inBrackets(detail);
    // Before the bus answers there is no Secret Service to blame.
    if (step == Step::Bus || step == Step::RuntimeBus)
        return fault == Fault::TimedOut ? busSilentReason(step == Step::RuntimeBus, "", bound)
                                        : busFailedReason(step == Step::RuntimeBus, "", detail);
    if (fault == Fault::TimedOut) return timeoutReason(bound);
    // The detail is used as the name of the service here, not as an error message. The fault that
    // onOwnerChanged raises carries an empty one, which leaves the name out.
    if (fault == Fault::ServiceGone) return serviceGoneReason(detail);
    // The detail is dropped: the "prompt refused" that decide attaches would tell the user nothing
    // beyond the sentence.
    if (fault == Fault::Locked) return lockedReason();
    if (std::string prompt = promptReason(fault, said, bound); !prompt.empty()) return prompt;
    if (fault == Fault::AccessDenied)
        return sentence("the Secret Service refused access" + said +
                        "; check the session bus policy for this user");
    // NoService is left to the next test, as a service that is not there has refused nothing.
    // AccessDenied does not come this far, even at this step.
    if (step == Step::Session && fault != Fault::NoService)
        return sentence("the Secret Service refused to open an encrypted session for the password" +
                        said +
                        "; try again, and where it refuses every time, check that it can encrypt "
                        "one (KWallet needs QCA's OpenSSL plugin, in the Debian package "
                        "libqca-qt5-2-plugins)");
    // At Step::Service, any fault that is still left means that the service could not be reached.
    if (step == Step::Service || fault == Fault::NoService)
        return sentence("no Secret Service answers on the session bus" + said + "; " +
                        kNoServiceHint);
    // What comes here is a refusal by a service that did answer, so the step alone chooses the
    // words, except for a lost session at a store.
    switch (step) {
        case Step::Store:
            // Told apart from other refusals because trying again is the remedy: the keyring
            // itself need not be at fault, so the advice about it would mislead.
            if (fault == Fault::SessionLost)
                return sentence(
                    "the Secret Service refused to store the default logon, as it could not find "
                    "the encrypted session that the password was sent in" +
                    said + "; try again");
            return sentence("the Secret Service refused to store the default logon" + said +
                            "; check that the default keyring exists, is unlocked and can be "
                            "written");
        case Step::Delete:
            return sentence("the Secret Service refused to remove a default logon" + said +
                            "; check that the keyring is unlocked and can be written");
        case Step::Keyrings:
            return sentence("the Secret Service could not list its keyrings" + said +
                            "; check that it (for example gnome-keyring-daemon) works");
        // The steps without a case of their own are worded as a failed search.
        default:
            return sentence("the Secret Service could not search the keyring" + said +
                            "; check that the keyring is unlocked");
    }
}

std::string timeoutReason(const std::string& bound) {
    return sentence("the Secret Service did not answer within " + bound +
                    "; check that it (for example gnome-keyring-daemon) is running and not "
                    "stopped");
}

namespace {

// Where the run looked for the session bus, as the reasons that blame it name it.
std::string busWhere(bool runtime, const std::string& address) {
    // Without an address, the variable that would lead to the bus stands in for it. describe
    // passes none, so its sentences about the bus name only the variable.
    if (address.empty()) return runtime ? "$XDG_RUNTIME_DIR/bus" : "DBUS_SESSION_BUS_ADDRESS";
    // The long form ends in a comma, because it is an aside in the middle of a sentence: "at
    // ADDRESS, which DBUS_SESSION_BUS_ADDRESS names, took the connection".
    return address + (runtime ? ", which is $XDG_RUNTIME_DIR/bus,"
                              : ", which DBUS_SESSION_BUS_ADDRESS names,");
}

}  // namespace

std::string busSilentReason(bool runtime, const std::string& address, const std::string& bound) {
    return sentence("the D-Bus session bus at " + busWhere(runtime, address) +
                    " took the connection and did not answer within " + bound +
                    "; check that the session's bus (dbus-daemon or dbus-broker) runs there and is "
                    "not stopped");
}

std::string busFailedReason(bool runtime, const std::string& address, const std::string& detail) {
    // Only the long form ends in a comma. Taking the last character from the short one would cut a
    // letter off the variable's name, so the address is tested before pop_back.
    std::string where = busWhere(runtime, address);
    // The address's own comma would run into the service's words.
    if (!address.empty()) where.pop_back();
    return sentence("no D-Bus session bus is reachable at " + where + inBrackets(detail) + "; " +
                    noBusHint());
}

std::string serviceGoneReason(const std::string& name) {
    return sentence("the Secret Service" +
                    (name.empty() ? std::string() : " (" + name + " on the session bus)") +
                    " ended during the run; start it again (KeePassXC, KWallet, or "
                    "gnome-keyring-daemon --start --components=secrets) and try again");
}

// A pid of 0 means that the holder is unknown, and thisCommand counts only with another pid. The
// advice differs by holder: a run of this command is waited for, while another program may have to
// be ended.
std::string turnHeldReason(const std::string& bound, unsigned long pid, bool thisCommand) {
    if (pid != 0 && thisCommand)
        return sentence("another run of orvlogon (PID " + std::to_string(pid) +
                        ") holds the Secret Service, and has held it for longer than " + bound +
                        "; nothing was changed, try again once it has ended");
    if (pid != 0)
        return sentence("another program (PID " + std::to_string(pid) +
                        ") holds the name that the runs of this command take turns with (" +
                        kTurnName + "), and has held it for longer than " + bound +
                        "; nothing was changed, end that program or try again");
    // Who holds the name could not be found out.
    return sentence(
        "another program (a run of this command, or any program that owns the name its runs take "
        "turns with) held the Secret Service for longer than " +
        bound + "; nothing was changed, try again");
}

std::string turnRefusedReason(const std::string& detail) {
    return sentence("the session bus refused this run its turn to change the Secret Service" +
                    inBrackets(detail) + "; nothing was changed, check the session bus policy");
}

// runtimeBus is the path that was tried under XDG_RUNTIME_DIR, or empty when that variable is not
// set. Both forms finish the bracket that opens with DBUS_SESSION_BUS_ADDRESS, which is why the
// first one ends in "either".
std::string noBusReason(const std::string& runtimeBus) {
    const std::string looked = runtimeBus.empty()
                                   ? std::string(
                                         "XDG_RUNTIME_DIR, where the session's bus would be, is "
                                         "not set either")
                                   : runtimeBus +
                                         ", which is $XDG_RUNTIME_DIR/bus, is no socket of this "
                                         "user's";
    return sentence("no D-Bus session bus is reachable (DBUS_SESSION_BUS_ADDRESS is not set, and " +
                    looked + "); " + noBusHint());
}

std::string lockedReason() {
    return sentence(
        std::string("the keyring is locked, and this command cannot answer the prompt that "
                    "unlocks it; ") +
        kUnlockHint);
}

std::string lockedReason(const std::string& label) {
    return sentence("the keyring \"" + label +
                    "\" is locked, and this command cannot answer the prompt that unlocks it; " +
                    kUnlockHint);
}

std::string lockedKeyringReason(const std::string& label) {
    return sentence("the keyring \"" + label +
                    "\" is locked, and the default logons in it can be neither found nor removed "
                    "without the prompt that unlocks it, which this command cannot answer; " +
                    kUnlockHint);
}

// Points to the service's own question to its user, where describe's sentence for
// Fault::AccessDenied points to the policy of the session bus.
std::string accessDeniedReason() {
    return sentence(std::string(kAccessWhat) + ", and the access was denied; " + kAccessHint);
}

std::string noKeyringReason() {
    // Making a keyring needs a prompt for its password, as unlocking one does.
    return sentence(
        "the Secret Service has no default keyring to store the logon in, and this command cannot "
        "answer the prompt that makes one; create a default keyring (for example by logging in to "
        "the desktop session) and try again");
}

std::string notRemovedReason(const std::string& detail) {
    return sentence(
        "the Secret Service did not remove a default logon, as it does not know the method that "
        "removes one" +
        inBrackets(detail) + "; use a Secret Service that does, such as gnome-keyring");
}

std::string notShownReason(const std::string& detail) {
    return sentence("the Secret Service lists a default logon but does not show it" +
                    inBrackets(detail) + "; check the session bus policy for this user");
}

std::string noPasswordReason() {
    return sentence(
        "the Secret Service gave no password for the default logon; check that the keyring is "
        "unlocked");
}

// `what` is a noun without its article, as "the " is put before it.
std::string notUtf8Reason(const char* what) {
    return sentence(std::string("the ") + what +
                    " is not UTF-8 text, which the Secret Service requires; type it in a UTF-8 "
                    "locale");
}

// Both values go through shellWord because they become words of a command that the user is to run,
// and a generation may be any text when another program wrote the item. The "--" ends the options,
// so that what follows is read as attributes and values.
std::string outrankedReason(const std::string& system, const std::string& generation) {
    return sentence("the item with the generation " + generation +
                    " orders after every item this command can write, so that no new default "
                    "logon can be kept for the system; remove that item (secret-tool clear -- "
                    "xdg:schema org.orvane.Security.DefaultLogon system " +
                    shellWord(system) + " generation " + shellWord(generation) +
                    ") and set the default logon again");
}

// For a set that generationAfter finds no generation for. The item to remove is the one that the
// order keeps, since that is the one a new item would have to pass.
std::string unpassableReason(const std::string& system, const ItemInfos& held) {
    const ItemInfo* top = keptItem(held);
    // An empty list has no top item and gives an empty generation. heldSentence gets the same list
    // as now and before, and no new generation, so a single item reads as kept and none is called
    // new.
    return outrankedReason(system, top != nullptr ? top->generation : std::string()) + " " +
           heldSentence(held, std::string(), held);
}

// `generation` is the one that the set wrote, or empty when no item is to be called new. `before`
// serves only to tell whether anything changed; the words about the items come from `now`.
std::string heldSentence(const ItemInfos& now, const std::string& generation,
                         const ItemInfos& before) {
    if (now.empty())
        return sentence(before.empty() ? "The system still has no default logon"
                                       : "The system now has no default logon");
    // Equal counts, with every path of now also in before, mean the same items. Only paths are
    // compared, so an item rewritten in place counts as unchanged, while {p2} after {p1} does not,
    // although both hold one item.
    bool unchanged = now.size() == before.size();
    for (const ItemInfo& item : now) {
        bool found = false;
        for (const ItemInfo& old : before) found = found || old.path == item.path;
        unchanged = unchanged && found;
    }
    // Several unchanged items are still listed below, as the user needs to know which of them is
    // read.
    if (unchanged && now.size() == 1)
        return sentence("The system keeps its default logon " + userPhrase(now.front().user));
    // With users a, none and b, the last one new, this builds "3 default logons: one of the user
    // a, one without a user ID and the new one of the user b".
    std::string text = "For this system the keyring now holds " + std::to_string(now.size()) +
                       (now.size() == 1 ? " default logon: " : " default logons: ");
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i > 0) text += i + 1 == now.size() ? " and " : ", ";
        // The test for an empty generation matters: an item of another program may have none, and
        // it would otherwise equal the empty argument and be called new.
        text += !generation.empty() && now[i].generation == generation ? "the new one " : "one ";
        text += userPhrase(now[i].user);
    }
    // Returning here and for an empty list above leaves at least two items below, so keptItem does
    // not return null.
    if (now.size() == 1) return sentence(text);
    // Of several, the suite's programs read the one that the order keeps.
    const ItemInfo& read = *keptItem(now);
    // The new item need not be the one that is read: an item whose generation is not of the
    // command's form orders before it, and so does a later run's greater one.
    return sentence(text) + " " +
           sentence(!generation.empty() && read.generation == generation
                        ? std::string("The suite's programs read the new one")
                        : "The suite's programs read the one " + userPhrase(read.user));
}

std::string sessionOnlyNotice() {
    // Shown after the confirmation, as the notice that the change is not recorded where it
    // would outlast the session.
    return sentence(
        "the Secret Service keeps the default logon in its session keyring, in memory only, as "
        "its default keyring is that one: the logon lasts until the session ends; set it again "
        "once a default keyring that is kept on disk is there");
}

// For a write in place, which rewrittenInPlace allows only for a system's single item of the same
// user. The count and the user are therefore known even when it is not known which password was
// stored.
std::string rewriteUnknownSentence(const std::string& user) {
    return sentence("For this system the keyring now holds 1 default logon: the one " +
                    userPhrase(user) +
                    ", with the new password or the one before, which could not be found out; set "
                    "the default logon again");
}

// `before` and `user` are used only when the new item was not taken back; after that, nothing is
// said of single logons.
std::string uncertainSentence(const ItemInfos& before, const std::string& user, bool takenBack) {
    if (takenBack)
        return sentence(
            "The new default logon was taken back; what else the keyring holds for this system "
            "could not be found out");
    std::string text =
        "What the keyring now holds for this system could not be found out: the new default "
        "logon " +
        userPhrase(user) + " may be stored";
    if (before.empty()) return sentence(text);
    // With a and a logon without a user before, the bracket reads "(the logon of the user a, the
    // logon without a user ID)", and the full stop comes after it.
    text += " beside what it held before (";
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i > 0) text += ", ";
        text += "the logon " + userPhrase(before[i].user);
    }
    return sentence(text + ")");
}

// The counts are read only when known is true, so a caller that could not search again may pass
// whatever it has. `wanted` matters only across systems: 2 left of 5 gives "2 of the 5 default
// logons found are left".
std::string leftSentence(bool oneSystem, bool known, std::size_t left, std::size_t wanted) {
    if (!known)
        return sentence(oneSystem
                            ? "Whether the system keeps its default logon could not be found out"
                            : "Which default logons are left could not be found out");
    // One item left of one system is worded as the logon being kept; other counts are given as a
    // number, as the system may hold several items.
    if (oneSystem)
        return sentence(left == 1
                            ? std::string("The system keeps its default logon")
                            : std::to_string(left) + " default logons of the system are left");
    return sentence(std::to_string(left) + " of the " + std::to_string(wanted) +
                    " default logons found are left");
}

}  // namespace secret_service
