// The seam to the administrator's policy: which functions of the suite are turned off.
#pragma once

#include <optional>
#include <set>
#include <string_view>

// True unless the administrator turned function `number` off. The Linux backend reads the
// policy file fixed at build time; the Windows backend reads the machine's policy key.
bool policyAllows(int number);

// Parses the text of a policy file: lines "NUMBER = VALUE", where VALUE 0 turns NUMBER off and any
// other value leaves it on; "#" starts a comment; blank lines are allowed; a line "vault = NAME"
// pins the vault (vault/vault_choice.h reads it) and must name one. Returns the numbers turned
// off, or nothing when a line cannot be parsed.
std::optional<std::set<int>> parsePolicy(std::string_view text);
