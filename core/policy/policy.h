// The seam to the administrator's policy: which functions of the suite are turned off, and on
// Linux which vault keeps every user's default logons.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kinds/vault_kinds.h"

// True unless the administrator turned function `number` off. The Linux backend reads the
// policy file fixed at build time (policy/policy_file.h), once per run; the Windows backend
// reads the machine's policy key. A policy that is there but cannot be read or understood turns
// everything off; on Linux its cause then goes to the system log, once per run.
bool policyAllows(int number);

// What a policy file says.
struct PolicyContent {
    std::set<int> off;               // the functions turned off
    std::optional<VaultKind> vault;  // the vault it pins for every user, if it names one
};

// Why a policy file cannot be understood: the line (counted from 1) and what is wrong with it.
struct PolicyFault {
    std::size_t line = 0;
    std::string what;
};

// Parses the text of a policy file: lines "NUMBER = VALUE", where VALUE 0 turns NUMBER off and any
// other value leaves it on; a line "vault = NAME" pins the vault and must name one; "#" starts a
// comment; blank lines are allowed; a later line wins over an earlier one; a UTF-8 byte-order
// mark may open the text. Returns nothing when a line cannot be parsed; then `fault`, when
// given, says which line and why.
std::optional<PolicyContent> parsePolicy(std::string_view text, PolicyFault* fault = nullptr);
