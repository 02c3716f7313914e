// Text from outside (an argument, a name or path from a vault, a registry value) as it may reach
// a console: every byte that a terminal would take as a control is written as \xNN, two
// lower-case hex digits, so that such a text can neither move the cursor, clear the screen or set
// a window title, nor end a line and forge one of its own. Every other byte stays as it is,
// backslash too (Windows paths are full of them). The one escaping of the project: the console
// layer of core uses it, and so does the command for a line of the provider listing that it
// writes to a Windows console itself.
#pragma once

#include <string>
#include <string_view>

#include "orvshared/utf8.h"

// How the console reads the bytes it is given.
enum class ConsoleBytes {
    // UTF-8 (Linux): C0 controls (TAB, LF and CR among them), DEL, the C1 controls U+0080 to
    // U+009F written in UTF-8 (each of their two bytes escaped), and the bytes 0x80 to 0x9F that
    // are not part of a well-formed UTF-8 character.
    Utf8,
    // A Windows ANSI code page: C0 controls and DEL only; 0x80 to 0x9F are printable there.
    AnsiCodePage,
    // A Linux locale of one byte per character (ISO-8859-1, say, and C and POSIX): C0, DEL and
    // every byte 0x80 to 0x9F, since a terminal in such a locale takes each of them as a C1
    // control (0x9B as the start of a control sequence), even where it is part of a UTF-8
    // character.
    SingleByte,
};

// No name here is `byte`: <windows.h>, included before this header on Windows, makes that a type.
namespace visible_text_detail {

constexpr char kHexDigits[] = "0123456789abcdef";

inline void appendEscaped(std::string& out, unsigned char value) {
    out += "\\x";
    out += kHexDigits[value >> 4];
    out += kHexDigits[value & 0x0F];
}

inline bool isC0OrDel(unsigned char value) { return value < 0x20 || value == 0x7F; }

}  // namespace visible_text_detail

inline std::string escapeControlBytes(std::string_view text, ConsoleBytes console) {
    using visible_text_detail::appendEscaped;
    using visible_text_detail::isC0OrDel;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char value = static_cast<unsigned char>(text[at]);
        if (isC0OrDel(value)) {
            appendEscaped(out, value);
            ++at;
            continue;
        }
        if (console == ConsoleBytes::SingleByte && value >= 0x80 && value <= 0x9F) {
            appendEscaped(out, value);
            ++at;
            continue;
        }
        if (console != ConsoleBytes::Utf8 || value < 0x80) {
            out += static_cast<char>(value);
            ++at;
            continue;
        }
        const utf8::Decoded d = utf8::decode(text.substr(at));
        if (d.valid && d.codePoint >= 0x80 && d.codePoint <= 0x9F) {
            for (std::size_t i = 0; i < d.length; ++i)
                appendEscaped(out, static_cast<unsigned char>(text[at + i]));
        } else if (d.valid) {
            out.append(text, at, d.length);
        } else if (value <= 0x9F) {
            appendEscaped(out, value);
        } else {
            out += static_cast<char>(value);  // not UTF-8, but no control either: shown as it is
        }
        at += d.length;
    }
    return out;
}
