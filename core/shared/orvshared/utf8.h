// UTF-8 as Unicode defines it, one character at a time: no overlong forms, no UTF-16 surrogates,
// nothing past U+10FFFF. The one decoder of the project: the vault checks names with it before
// they go onto D-Bus, and the Wine hive reader reads the bytes an editor left in system.reg.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The character at the start of a text.
struct Decoded {
    bool valid;          // false: the text does not start with a well-formed character
    char32_t codePoint;  // when valid
    std::size_t length;  // bytes of the character; 1 when not valid (one byte is passed over)
};

// Decodes the character that starts `text`, which must not be empty.
inline Decoded decode(std::string_view text) {
    const auto byteAt = [&](std::size_t i) -> unsigned {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byteAt(0);
    if (lead < 0x80) return Decoded{true, lead, 1};
    std::size_t length = 0;
    // The bounds of the second byte: they exclude the overlong forms, the surrogates and what
    // lies past U+10FFFF, so that every sequence within them is a character.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return Decoded{false, 0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned b = byteAt(i);
        if (b < (i == 1 ? low : 0x80u) || b > (i == 1 ? high : 0xBFu)) return Decoded{false, 0, 1};
        code = (code << 6) | (b & 0x3Fu);
    }
    return Decoded{true, code, length};
}

// True when the whole of `text` is UTF-8.
inline bool isValid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Decoded d = decode(text.substr(at));
        if (!d.valid) return false;
        at += d.length;
    }
    return true;
}

// Appends the code point `c` (at most U+10FFFF, not a surrogate) to `out` as UTF-8.
inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace utf8
