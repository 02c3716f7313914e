// The seam between the default-logon store and the platform's credential vault. One backend is
// built per platform; each keeps its platform types to its own file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvcore/default_logon_store.h"
#include "orvcore/store_result.h"
#include "vault/bound.h"
#include "vault/sentence.h"

class Vault {
public:
    virtual ~Vault() = default;

    // `system` is already upper-cased. The password is passed as bytes; the backend keeps no
    // copy of it outside the vault, and wipes every buffer of its own that held it.
    virtual StoreResult store(std::string_view system, std::string_view user,
                              std::string_view password) = 0;
    // Absent is not a failure: `logon` is left empty.
    virtual StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) = 0;
    // Removing what is not there succeeds.
    virtual StoreResult remove(std::string_view system) = 0;
    virtual StoreResult removeAll() = 0;
};

// `result` with its reason or notice ended by a full stop, for a vault that builds them from
// clauses.
inline StoreResult asSentence(StoreResult result) {
    if (result.reason().empty() || result.reason().back() == '.') return result;
    return result.ok() ? StoreResult::success(asSentence(result.reason()))
                       : StoreResult::failure(asSentence(result.reason()));
}

// The vault of this platform: the Credential Manager on Windows; on Linux the Secret Service,
// or the password store when the user's vault.conf or the administrator's policy chooses it.
// Making it connects to nothing yet. On Linux, a choice that cannot be read gives a vault whose
// every operation fails with the reason.
std::unique_ptr<Vault> makePlatformVault();
