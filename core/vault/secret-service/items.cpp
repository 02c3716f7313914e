/*
 * Builds what libsecret needs to store and find logon items, the schema and the attribute tables
 * of a search, reads attributes back from loaded items, and draws the clock and random numbers
 * that generationAfter turns into a generation.
 */
#include "vault/secret-service/items.h"

#include <chrono>
#include <cstdint>
#include <random>

#include "orvshared/utf8.h"

namespace secret_service {

const SecretSchema& schema() {
    static const SecretSchema value = [] {
        // Zeroed first, so that the entry after the last attribute has a null name, which ends the
        // list for libsecret.
        SecretSchema s{};
        s.name = kSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "system";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "user";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[2].name = "generation";
        s.attributes[2].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return value;
}

TablePtr attributes(const std::string* system, const std::string* user,
                    const std::string* generation) {
    // Made without destroy functions: releasing the table frees neither keys nor values, so
    // literals and borrowed strings can go in.
    TablePtr table(api().g_hash_table_new(api().g_str_hash, api().g_str_equal));
    if (system != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("system"),
                                  const_cast<char*>(system->c_str()));
    if (user != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("user"),
                                  const_cast<char*>(user->c_str()));
    if (generation != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("generation"),
                                  const_cast<char*>(generation->c_str()));
    return table;
}

bool isUtf8(std::string_view text) { return utf8::isValid(text); }

std::string attributeOf(SecretItem* item, const char* name) {
    const TablePtr attrs(api().secret_item_get_attributes(item));
    const char* value =
        attrs ? static_cast<const char*>(api().g_hash_table_lookup(attrs.get(), name)) : nullptr;
    // The value belongs to the table, so it is copied out before `attrs` releases it.
    return value != nullptr ? value : "";
}

std::string nextGeneration(const ItemInfos& items) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::random_device random;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; the two draws
    // fill separate halves.
    const std::uint64_t unique = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    // A clock before 1970 counts as 0 rather than wrapping to a huge time. With the clock at 500
    // and an item at 800, the result carries 801.
    return generationAfter(items, now > 0 ? static_cast<std::uint64_t>(now) : 0, unique);
}

}  // namespace secret_service
