// The vaults that can keep the default logons on Linux, in one table: the name that the user's
// vault.conf and the administrator's policy file give each ("vault = NAME"), its kind
// (kinds/vault_kinds.h), and the function that makes it (vault/select_linux.h). A vault added
// here is known to the policy, the user's file, their hints and the choice alike.
#pragma once

// ORV_LINUX_VAULTS(VAULT) calls VAULT(name, kind, factory) once for each vault, in the order
// the hints name them.
#define ORV_LINUX_VAULTS(VAULT)                                    \
    VAULT("password-store", PasswordStore, makePasswordStoreVault) \
    VAULT("secret-service", SecretService, makeSecretServiceVault)
