// Which vault keeps the default logons on Linux: the line "vault = NAME" of the user's
// ${XDG_CONFIG_HOME:-$HOME/.config}/orvane/vault.conf, or of the administrator's policy file
// (policy/policy.h reads that one), which wins. Without such a line the Secret Service keeps them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kinds/vault_kinds.h"

struct VaultSetting {
    bool ok = true;
    std::optional<VaultKind> kind;  // empty: the text names no vault
    std::string error;              // when not ok: what is wrong, and in which line
};

// Reads the "vault = NAME" line of the user's vault.conf; "#" starts a comment, blank lines are
// allowed, a later line wins over an earlier one, a byte-order mark may open the text. Every
// other line is an error.
VaultSetting parseVaultSetting(std::string_view text);

// The user's vault.conf, from the values of XDG_CONFIG_HOME and HOME (null when unset): a
// relative XDG_CONFIG_HOME counts as unset, as the XDG base directories say. Empty when neither
// names a folder.
std::string userVaultConfPath(const char* xdgConfigHome, const char* home);
// The same for this process's environment.
std::string userVaultConfPath();
