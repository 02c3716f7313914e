#include "vault/password-store/names.h"

namespace password_store {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 character of U+00A0 or above that starts at `i`, or 0.
std::size_t utf8CharacterAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    unsigned long code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - i <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    // C1 controls, overlong forms, UTF-16 surrogates and code points past U+10FFFF are escaped.
    if (code < 0xA0 || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return extra + 1;
}

bool keptAscii(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '/' && c != '%'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string encodeName(std::string_view name) {
    if (name.empty()) return "%";
    std::string encoded;
    encoded.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (keptAscii(c) && !(i == 0 && c == '.')) {
            encoded += name[i++];
            continue;
        }
        if (const std::size_t length = utf8CharacterAt(name, i); length != 0) {
            encoded.append(name, i, length);
            i += length;
            continue;
        }
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 0x0F];
        ++i;
    }
    return encoded;
}

std::optional<std::string> decodeName(std::string_view encoded) {
    if (encoded == "%") return std::string();
    if (encoded.empty() || encoded.front() == '.') return std::nullopt;
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '/') return std::nullopt;
        if (encoded[i] != '%') {
            name += encoded[i];
            continue;
        }
        if (encoded.size() - i < 3) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one spelling that encodeName gives is a name of ours.
    if (encodeName(name) != encoded) return std::nullopt;
    return name;
}

}  // namespace password_store
