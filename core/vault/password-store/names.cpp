#include "vault/password-store/names.h"

#include "orvshared/utf8.h"

namespace password_store {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 character of U+00A0 or above that starts at `i`, or 0: C1
// controls and what is not UTF-8 (overlong forms, UTF-16 surrogates, past U+10FFFF) are escaped.
std::size_t utf8CharacterAt(std::string_view text, std::size_t i) {
    const utf8::Decoded d = utf8::decode(text.substr(i));
    return d.valid && d.codePoint >= 0xA0 ? d.length : 0;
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
