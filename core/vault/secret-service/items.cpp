#include "vault/secret-service/items.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "platform/utf8.h"

namespace secret_service {

const SecretSchema& schema() {
    static const SecretSchema value = [] {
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
    return value != nullptr ? value : "";
}

namespace {
bool isOurGeneration(const std::string& generation);
}  // namespace

// An item whose generation the command did not write (another program stored it, or an older
// version of the command) is older than every item of the command's own, so that a set always
// replaces it; among themselves, such items order by their text.
bool keptBefore(const ItemInfo& a, const ItemInfo& b) {
    const bool oursA = isOurGeneration(a.generation);
    const bool oursB = isOurGeneration(b.generation);
    if (oursA != oursB) return oursB;
    if (a.generation != b.generation) return a.generation < b.generation;
    return a.path < b.path;
}

const ItemInfo* keptItem(const ItemInfos& items) {
    const auto kept = std::max_element(items.begin(), items.end(), keptBefore);
    return kept != items.end() ? &*kept : nullptr;
}

namespace {

// A generation is the time in nanoseconds, 20 decimal digits so that text order is number order,
// then a random part that keeps two runs in the same nanosecond apart.
constexpr std::size_t kTimeDigits = 20;
constexpr unsigned long long kMaxTime = 9999999999999999999ULL;  // 19 nines: a year past 2286

unsigned long long timeOf(const std::string& generation) {
    if (generation.size() < kTimeDigits) return 0;
    unsigned long long value = 0;
    for (std::size_t i = 0; i < kTimeDigits; ++i) {
        const char c = generation[i];
        // Not one of ours (or past any clock): it orders by its text alone.
        if (c < '0' || c > '9' || value > kMaxTime / 10) return 0;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return value;
}

constexpr std::size_t kUniqueDigits = 16;

// Exactly what nextGeneration writes: 20 decimal digits of a time no clock has passed, "-", 16
// lower-case hexadecimal digits.
bool isOurGeneration(const std::string& generation) {
    if (generation.size() != kTimeDigits + 1 + kUniqueDigits || generation[kTimeDigits] != '-')
        return false;
    if (generation[0] != '0' || timeOf(generation) == 0) return false;
    for (std::size_t i = kTimeDigits + 1; i < generation.size(); ++i) {
        const char c = generation[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::string nextGeneration(const ItemInfos& items) {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    unsigned long long time = now > 0 ? static_cast<unsigned long long>(now) : 0;
    for (const ItemInfo& item : items)
        if (isOurGeneration(item.generation)) time = std::max(time, timeOf(item.generation) + 1);
    std::random_device random;
    const unsigned long long unique = (static_cast<unsigned long long>(random()) << 32) ^ random();
    char text[kTimeDigits + 1 + 16 + 1];
    std::snprintf(text, sizeof text, "%020llu-%016llx", time, unique);
    return text;
}

}  // namespace secret_service
