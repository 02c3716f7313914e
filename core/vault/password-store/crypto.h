// Encrypting a password to the store's keys and decrypting an entry, through GPGME, each within
// the vault's time bound. Nothing passes through a file: the password goes in from memory and
// comes out into a buffer of ours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvcore/secret.h"

#ifndef ORV_VAULT_TIMEOUT_MS
#define ORV_VAULT_TIMEOUT_MS 25000
#endif

namespace password_store {

// How long one call to GnuPG (or git) may take.
inline constexpr unsigned kBoundMs = ORV_VAULT_TIMEOUT_MS;
static_assert(kBoundMs >= 100, "ORV_VAULT_TIMEOUT_MS is too short to reach any vault");

// The bound in words, for reasons.
std::string boundText();

// Encrypts `password` to the keys that `keys` names (as .gpg-id gives them; `idFile` is where,
// for the reason) into `cipher`. Needs the public keys only. False with `reason` on failure.
bool encryptTo(const std::vector<std::string>& keys, const std::string& idFile,
               std::string_view password, std::string& cipher, std::string& reason);

// Decrypts an entry into `password`. Needs the secret key through gpg-agent; a key that wants
// its passphrase fails at once, as nobody can answer a prompt. False with `reason` on failure.
bool decryptEntry(const std::string& cipher, SecretString& password, std::string& reason);

}  // namespace password_store
