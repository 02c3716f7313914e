// Encrypting a password to the store's keys and decrypting an entry, through GPGME, each within
// the vault's time bound. Nothing passes through a file: the password goes in from memory and
// comes out into a buffer of ours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvcore/secret.h"

namespace password_store {

// Encrypts `password` to the keys that `keys` names (as .gpg-id gives them; `idFile` is where,
// for the reason) into `cipher`. Needs the public keys only. False with `reason` on failure.
bool encryptTo(const std::vector<std::string>& keys, const std::string& idFile,
               std::string_view password, std::string& cipher, std::string& reason);

// Verifies `signature`, a detached signature of `text`. `signers` gets, for each good signature,
// the fingerprint of the key that made it and that of its primary key (a key GnuPG does not have
// makes no good signature). Needs the signers' public keys only. False with `reason` when GnuPG
// could not verify at all; a signature that is bad, or of other data, is no failure.
bool goodSigners(const std::string& text, const std::string& signature,
                 std::vector<std::string>& signers, std::string& reason);

// Decrypts an entry into `password`: the bytes before its first line end, as pass reads it.
// `blankFirstLine` tells an entry that starts with its line end (an empty password) from an
// empty one. Needs the secret key through gpg-agent; a key that wants its passphrase fails at
// once, as nobody can answer a prompt. False with `reason` on failure.
bool decryptEntry(const std::string& cipher, SecretString& password, bool& blankFirstLine,
                  std::string& reason);

}  // namespace password_store
