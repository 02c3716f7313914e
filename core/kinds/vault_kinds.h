// The kinds of vault that can keep the default logons on Linux and their names, as the table of
// kinds/vault_table.h gives them: both the policy and the vault choice read them here, and every
// hint that lists the vaults is written from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kinds/vault_table.h"

enum class VaultKind {
#define ORV_VAULT_KIND(name, kind, factory) kind,
    ORV_LINUX_VAULTS(ORV_VAULT_KIND)
#undef ORV_VAULT_KIND
};

// The vault that keeps the logons when no file names one.
inline constexpr VaultKind kDefaultVault = VaultKind::SecretService;

struct VaultKindName {
    VaultKind kind;
    std::string_view name;
};

inline constexpr VaultKindName kVaultKinds[] = {
#define ORV_VAULT_NAME(name, kind, factory) {VaultKind::kind, name},
    ORV_LINUX_VAULTS(ORV_VAULT_NAME)
#undef ORV_VAULT_NAME
};

// The vault of a configuration line's NAME, compared exactly.
inline std::optional<VaultKind> vaultNamed(std::string_view name) {
    for (const VaultKindName& entry : kVaultKinds)
        if (entry.name == name) return entry.kind;
    return std::nullopt;
}

// Every vault's name between `before` and `after`, as a hint lists them: "A or B", "A, B or C",
// with `last` (" or ", " nor ") before the last one.
inline std::string vaultNameList(std::string_view before, std::string_view after,
                                 std::string_view last) {
    std::string list;
    const std::size_t count = sizeof kVaultKinds / sizeof kVaultKinds[0];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? last : std::string_view(", ");
        ((list += before) += kVaultKinds[i].name) += after;
    }
    return list;
}
