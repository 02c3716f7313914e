// How long a vault may leave one call unanswered: the one bound that every vault of the library
// holds its calls to (the build sets it).
#pragma once

#include <string>

#ifndef ORV_VAULT_TIMEOUT_MS
#define ORV_VAULT_TIMEOUT_MS 25000
#endif

// In milliseconds. An operation that keeps getting answers, such as clearing a thousand logons,
// is not cut short: the bound is for one call.
inline constexpr unsigned kVaultBoundMs = ORV_VAULT_TIMEOUT_MS;
static_assert(kVaultBoundMs >= 100, "ORV_VAULT_TIMEOUT_MS is too short to reach any vault");

// The bound in words, for the reasons that name it.
inline std::string vaultBoundText() {
    if (kVaultBoundMs == 1000) return "1 second";
    if (kVaultBoundMs % 1000 == 0) return std::to_string(kVaultBoundMs / 1000) + " seconds";
    return std::to_string(kVaultBoundMs) + " ms";
}
