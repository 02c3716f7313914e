// The seam to the administrator's policy: which functions of the suite are turned off.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

// True unless the administrator turned function `number` off. The Linux backend reads the
// policy file fixed at build time; the Windows backend reads the machine's policy key. A policy
// that is there but cannot be read or understood turns everything off; on Linux its cause then
// goes to the system log, once per run.
bool policyAllows(int number);

// Why a policy file cannot be understood: the line (counted from 1) and what is wrong with it.
struct PolicyFault {
    std::size_t line = 0;
    std::string what;
};

// Parses the text of a policy file: lines "NUMBER = VALUE", where VALUE 0 turns NUMBER off and any
// other value leaves it on; "#" starts a comment; blank lines are allowed; a line "vault = NAME"
// pins the vault (vault/vault_choice.h reads it) and must name one; a UTF-8 byte-order mark may
// open the text. Returns the numbers turned off, or nothing when a line cannot be parsed; then
// `fault`, when given, says which line and why.
std::optional<std::set<int>> parsePolicy(std::string_view text, PolicyFault* fault = nullptr);
