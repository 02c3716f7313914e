// The two Linux vaults, which makePlatformVault (select_linux.cpp) chooses between. Making one
// connects to nothing yet.
#pragma once

#include <memory>

#include "vault/vault.h"

std::unique_ptr<Vault> makeSecretServiceVault();
std::unique_ptr<Vault> makePasswordStoreVault();
