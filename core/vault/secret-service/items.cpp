#include "vault/secret-service/items.h"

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
        return s;
    }();
    return value;
}

TablePtr attributes(const std::string* system, const std::string* user) {
    TablePtr table(api().g_hash_table_new(api().g_str_hash, api().g_str_equal));
    if (system != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("system"),
                                  const_cast<char*>(system->c_str()));
    if (user != nullptr)
        api().g_hash_table_insert(table.get(), const_cast<char*>("user"),
                                  const_cast<char*>(user->c_str()));
    return table;
}

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned long code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

std::string attributeOf(SecretItem* item, const char* name) {
    const TablePtr attrs(api().secret_item_get_attributes(item));
    const char* value =
        attrs ? static_cast<const char*>(api().g_hash_table_lookup(attrs.get(), name)) : nullptr;
    return value != nullptr ? value : "";
}

}  // namespace secret_service
