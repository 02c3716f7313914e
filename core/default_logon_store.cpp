#include "orvcore/default_logon_store.h"

#include <string>

#include "orvcore/ascii.h"
#include "vault/vault.h"

namespace {

std::string upperSystemName(const char* text) {
    std::string result = text != nullptr ? text : "";
    for (char& c : result) c = upperAscii(c);
    return result;
}

std::string_view view(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

DefaultLogonStore::DefaultLogonStore() = default;
DefaultLogonStore::~DefaultLogonStore() = default;

Vault& DefaultLogonStore::vault() {
    if (!vault_) vault_ = makePlatformVault();
    return *vault_;
}

StoreResult DefaultLogonStore::setDefaultLogon(const char* system, const char* user,
                                               const char* password, int /*flags*/) {
    return vault().store(upperSystemName(system), view(user), view(password));
}

StoreResult DefaultLogonStore::clearSystem(const char* system, const char* /*user*/) {
    // A system has one default logon, so the user ID does not narrow what is removed.
    return vault().remove(upperSystemName(system));
}

StoreResult DefaultLogonStore::clearAll() { return vault().removeAll(); }

StoreResult DefaultLogonStore::readDefaultLogon(const char* system,
                                                std::optional<DefaultLogon>& logon) {
    logon.reset();
    return vault().lookup(upperSystemName(system), logon);
}
