// The vaults that can keep the default logons on Linux, by the names that the user's vault.conf
// and the administrator's policy file give them.
#pragma once

#include <optional>
#include <string_view>

enum class VaultKind { SecretService, PasswordStore };

// The vault of a configuration line's NAME: "secret-service" or "password-store".
inline std::optional<VaultKind> vaultNamed(std::string_view name) {
    if (name == "secret-service") return VaultKind::SecretService;
    if (name == "password-store") return VaultKind::PasswordStore;
    return std::nullopt;
}
