// The items that hold default logons: their schema, attributes and label, and the order in
// which runs that overlap agree on the one item a system keeps.
#pragma once

#include <string>
#include <string_view>

#include "vault/secret-service/library.h"
#include "vault/secret-service/order.h"

namespace secret_service {

inline constexpr const char* kSchemaName = "org.orvane.Security.DefaultLogon";
inline constexpr const char* kLabelPrefix = "Orvane default logon for ";

// One item per system: attribute "system" holds the upper-cased system name, "user" the user ID,
// "generation" a value unique to the run that wrote the item. Setting a system for another user
// writes a new item and then removes the others, so that a run can take back what it wrote
// without touching what was there before; setting it again for the same user rewrites its one
// item in place, secret only, and takes nothing back (see rewrittenInPlace).
const SecretSchema& schema();
// Attributes that point into strings the caller keeps alive for the table's life; a null one
// is left out of a search.
TablePtr attributes(const std::string* system, const std::string* user,
                    const std::string* generation = nullptr);
// The value of attribute `name` of a loaded item, or empty.
std::string attributeOf(SecretItem* item, const char* name);
// D-Bus carries strings as UTF-8 only: a name in another encoding cannot reach the vault.
bool isUtf8(std::string_view text);

// The generation of a set that starts now among `items` (see generationAfter), with a random part
// that makes it unique to this run.
std::string nextGeneration(const ItemInfos& items);

}  // namespace secret_service
