// The Linux vaults, which makePlatformVault (select_linux.cpp) chooses between: one factory for
// each of the table in kinds/vault_table.h. Making one connects to nothing yet.
#pragma once

#include <memory>

#include "kinds/vault_table.h"
#include "vault/vault.h"

#define ORV_VAULT_FACTORY_DECLARATION(name, kind, factory) std::unique_ptr<Vault> factory();
ORV_LINUX_VAULTS(ORV_VAULT_FACTORY_DECLARATION)
#undef ORV_VAULT_FACTORY_DECLARATION
