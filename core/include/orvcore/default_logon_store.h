// The default logons that the suite keeps: one user ID and password per system.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "orvcore/export.h"
#include "orvcore/secret.h"
#include "orvcore/store_result.h"

class Vault;

struct DefaultLogon {
    std::string user;
    SecretString password;
};

// System names are compared and kept upper-cased (ASCII letters only). Making a store is cheap:
// the vault behind it is reached on the first operation. Every operation returns failure with a
// reason when the vault cannot be reached or refuses it, and never takes longer than about 25 s.
// A success may carry a notice in its reason(): a change made that the vault's history (git, for
// the password store) could not record, or which of several stored logons a read used. Every
// result is to be looked at: a compiler warns where one is dropped.
class ORVCORE_API DefaultLogonStore {
public:
    DefaultLogonStore();
    ~DefaultLogonStore();
    DefaultLogonStore(const DefaultLogonStore&) = delete;
    DefaultLogonStore& operator=(const DefaultLogonStore&) = delete;

    // Makes `user` and `password` the default logon of `system`, replacing what it had.
    // `flags` is reserved and must be 0: another value is refused, as is a null `system`,
    // before the vault is reached.
    [[nodiscard]] StoreResult setDefaultLogon(const char* system, const char* user,
                                              const char* password, int flags);
    // Removes the default logon of `system`, whatever its user ID; `user` may be null. Removing
    // a logon that is not there succeeds. A null `system` is refused before the vault is reached.
    [[nodiscard]] StoreResult clearSystem(const char* system, const char* user);
    // Removes every default logon, and nothing else the vault holds.
    [[nodiscard]] StoreResult clearAll();
    // Reads the default logon of `system`: `logon` is empty when the system has none. A null
    // `system` is refused.
    [[nodiscard]] StoreResult readDefaultLogon(const char* system,
                                               std::optional<DefaultLogon>& logon);

private:
    // The vault behind the store, made on the first operation.
    std::unique_ptr<Vault> vault_;
};
