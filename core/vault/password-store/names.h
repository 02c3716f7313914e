// How system names and user IDs become names of folders and files in the password store.
//
// A name is kept as it is where it can be: printable ASCII and whole UTF-8 characters stay
// readable. Every other byte becomes "%" and two upper-case hex digits: "/", "%", control bytes,
// C1 controls, and bytes that are not part of a well-formed UTF-8 character. A leading "." is
// written "%2E", so that no name is ".", "..", or hidden from `pass ls`; the empty name is a
// lone "%". Decoding gives back the exact bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace password_store {

// The longest name of one folder or file that Linux file systems take (NAME_MAX).
inline constexpr std::size_t kNameMax = 255;

// The store's name for `name`: never empty, never holds "/", never starts with ".".
std::string encodeName(std::string_view name);
// The name that encodeName made `encoded` from; nothing when `encoded` is not such a name.
std::optional<std::string> decodeName(std::string_view encoded);

}  // namespace password_store
