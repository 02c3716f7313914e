// Text from outside (an argument, a name or path from a vault, a registry value) as it may reach
// a console: every byte that a terminal would take as a control is written as \xNN, two
// lower-case hex digits, so that such a text can neither move the cursor, clear the screen or set
// a window title, nor end a line and forge one of its own. Every other byte stays as it is,
// backslash too (Windows paths are full of them).
#pragma once

#include <string>
#include <string_view>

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

std::string escapeControlBytes(std::string_view text, ConsoleBytes console);
