// Which vault keeps the default logons on Linux: the line "vault = NAME" of the user's
// ${XDG_CONFIG_HOME:-$HOME/.config}/orvane/vault.conf, or of the administrator's policy file,
// which wins. Without such a line the Secret Service keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class VaultKind { SecretService, PasswordStore };

// The vault of a configuration line's NAME: "secret-service" or "password-store".
std::optional<VaultKind> vaultNamed(std::string_view name);

struct VaultSetting {
    bool ok = true;
    std::optional<VaultKind> kind;  // empty: the text names no vault
    std::string error;              // when not ok: what is wrong, and in which line
};

// Reads the "vault = NAME" line of a configuration text; "#" starts a comment, blank lines are
// allowed, a later line wins over an earlier one. In a user's file (`amongOthers` false) every
// other line is an error; in the policy file (`amongOthers` true) lines of other keys belong to
// the policy and are passed over.
VaultSetting parseVaultSetting(std::string_view text, bool amongOthers);
