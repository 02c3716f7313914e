// The items that hold default logons: their schema, attributes and label.
#pragma once

#include <string>
#include <string_view>

#include "vault/secret-service/library.h"

namespace secret_service {

inline constexpr const char* kSchemaName = "org.orvane.Security.DefaultLogon";
inline constexpr const char* kLabelPrefix = "Orvane default logon for ";

// One item per system: attribute "system" holds the upper-cased system name, "user" the user ID.
const SecretSchema& schema();
// Attributes that point into strings the caller keeps alive for the table's life; either may be
// null to leave it out of a search.
TablePtr attributes(const std::string* system, const std::string* user);
// The value of attribute `name` of a loaded item, or empty.
std::string attributeOf(SecretItem* item, const char* name);
// D-Bus carries strings as UTF-8 only: a name in another encoding cannot reach the vault.
bool isUtf8(std::string_view text);

}  // namespace secret_service
