// The items that hold default logons: their schema, attributes and label, and the order in
// which runs that overlap agree on the one item a system keeps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vault/secret-service/library.h"

namespace secret_service {

inline constexpr const char* kSchemaName = "org.orvane.Security.DefaultLogon";
inline constexpr const char* kLabelPrefix = "Orvane default logon for ";

// One item per system: attribute "system" holds the upper-cased system name, "user" the user ID,
// "generation" a value unique to the run that wrote the item. An item is never changed once
// written: setting a system writes a new item and then removes the others, so that a run can
// take back what it wrote without touching what was there before.
const SecretSchema& schema();
// Attributes that point into strings the caller keeps alive for the table's life; a null one
// is left out of a search.
TablePtr attributes(const std::string* system, const std::string* user,
                    const std::string* generation = nullptr);
// The value of attribute `name` of a loaded item, or empty.
std::string attributeOf(SecretItem* item, const char* name);
// D-Bus carries strings as UTF-8 only: a name in another encoding cannot reach the vault.
bool isUtf8(std::string_view text);

// What a run needs to know of one item of a system.
struct ItemInfo {
    std::string path;
    std::string user;
    std::string generation;
    bool locked = false;
};
using ItemInfos = std::vector<ItemInfo>;

// The order in which every run picks the item that a system keeps: the greatest generation, then
// the greatest object path. Items written before generations existed have an empty one and come
// first. Runs that overlap each remove every item below the greatest they see, so that when they
// have all ended exactly one item is left: the greatest one, which none of them removes.
bool keptBefore(const ItemInfo& a, const ItemInfo& b);
// The item that the order keeps, or null for none.
const ItemInfo* keptItem(const ItemInfos& items);
// A generation greater than that of every item in `items` (a later run must win over an earlier
// one even when the clock went back) and, with its random part, unique to this run.
std::string nextGeneration(const ItemInfos& items);

}  // namespace secret_service
