#include "orvcore/default_logon_store.h"

#include <string>

#include "orvcore/ascii.h"
#include "signals/held_signals.h"
#include "vault/vault.h"

namespace {

std::string upperSystemName(const char* text) {
    std::string result = text != nullptr ? text : "";
    for (char& c : result) c = orvcore::upperAscii(c);
    return result;
}

std::string_view view(const char* text) { return text != nullptr ? text : ""; }

// A null name is a caller's slip, not the system "": nothing of the vault is reached for it.
StoreResult noSystem() {
    return StoreResult::failure("no system name was given (a null pointer); name the system.");
}

// The store's vault, made when an operation first needs it. A function of this file, not a member:
// the library exports every member of the class.
Vault& reach(std::unique_ptr<Vault>& vault) {
    if (!vault) vault = makePlatformVault();
    return *vault;
}

}  // namespace

DefaultLogonStore::DefaultLogonStore() = default;
// A signal held during this store's change ends the process now that its outcome is shown.
DefaultLogonStore::~DefaultLogonStore() { held_signals::storeEnds(); }

StoreResult DefaultLogonStore::setDefaultLogon(const char* system, const char* user,
                                               const char* password, int flags) {
    if (system == nullptr) return noSystem();
    if (flags != 0)
        return StoreResult::failure("the flags " + std::to_string(flags) +
                                    " are not known; give 0 (no flag is defined yet).");
    held_signals::Operation operation;  // from its first write on, a signal is held
    return reach(vault_).store(upperSystemName(system), view(user), view(password));
}

StoreResult DefaultLogonStore::clearSystem(const char* system, const char* /*user*/) {
    if (system == nullptr) return noSystem();
    // A system has one default logon, so the user ID does not narrow what is removed.
    held_signals::Operation operation;  // from its first write on, a signal is held
    return reach(vault_).remove(upperSystemName(system));
}

StoreResult DefaultLogonStore::clearAll() {
    held_signals::Operation operation;  // from its first write on, a signal is held
    return reach(vault_).removeAll();
}

StoreResult DefaultLogonStore::readDefaultLogon(const char* system,
                                                std::optional<DefaultLogon>& logon) {
    logon.reset();
    if (system == nullptr) return noSystem();
    return reach(vault_).lookup(upperSystemName(system), logon);
}
