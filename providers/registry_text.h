// The two ways a backend's narrow text may count against the registry's limits; each backend
// defines registry::firstCharacter with one of them (both of this project's with UTF-8).
#pragma once

#include <string_view>

#include "orvshared/utf8.h"
#include "registry.h"

namespace registry {

// A single-byte text (a Windows ANSI code page, as the registry's narrow calls give it): each byte
// counts one (a double-byte character takes two bytes and counts two).
inline Character singleByteCharacter(std::string_view /*text*/) { return Character{1, 1}; }

// UTF-8, counted as the registry counts the same text: one for each unit of its UTF-16, so two for
// a character beyond U+FFFF. A byte that starts no character counts one, as the one unknown
// character it stands for.
inline Character utf8Character(std::string_view text) {
    const utf8::Decoded d = utf8::decode(text);
    if (!d.valid) return Character{1, 1};
    return Character{d.length, d.codePoint >= 0x10000 ? 2u : 1u};
}

}  // namespace registry
