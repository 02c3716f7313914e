// Text from outside on its way to the console: control bytes escaped, everything else as it is.
#include "orvshared/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, ControlBytesAreEscapedAndEverythingElseStays) {
    const struct {
        const char* what;
        std::string text;
        std::string onLinux;    // ConsoleBytes::Utf8
        std::string onWindows;  // ConsoleBytes::AnsiCodePage
    } cases[] = {
        {"plain", "sys1 /x", "sys1 /x", "sys1 /x"},
        {"empty", "", "", ""},
        {"escape sequences", "\x1b[2J\x1b]0;pwned\a/x", "\\x1b[2J\\x1b]0;pwned\\x07/x",
         "\\x1b[2J\\x1b]0;pwned\\x07/x"},
        {"line ends and a tab", "a\nb\r\nc\td", "a\\x0ab\\x0d\\x0ac\\x09d",
         "a\\x0ab\\x0d\\x0ac\\x09d"},
        {"first and last C0, DEL", std::string("\x01\x1f\x7f", 3), "\\x01\\x1f\\x7f",
         "\\x01\\x1f\\x7f"},
        {"a zero byte", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"the bytes next to the controls", " ~", " ~", " ~"},
        // Backslash stays, so a typed "\x1b" looks like an escaped ESC: the README says so.
        {"backslashes", "C:\\Program Files\\x1b", "C:\\Program Files\\x1b",
         "C:\\Program Files\\x1b"},
        // C1 controls, U+0080 to U+009F, in UTF-8: both bytes escaped on Linux.
        {"C1 in UTF-8", "a\xc2\x80z\xc2\x9b", "a\\xc2\\x80z\\xc2\\x9b", "a\xc2\x80z\xc2\x9b"},
        // Their neighbours are letters and signs.
        {"U+00A0 and U+007F's neighbours", "\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf",
         "\xc2\xa0\xc2\xbf"},
        // 0x80 to 0x9F outside a UTF-8 character: controls on Linux, letters of the code page
        // (the euro sign, curly quotes) on Windows.
        {"lone 0x80 to 0x9F", "\x80\x9b\x9f", "\\x80\\x9b\\x9f", "\x80\x9b\x9f"},
        {"a broken sequence ending in one", "\xe4\xb8\x41\xe4\x9b", "\xe4\xb8\x41\xe4\\x9b",
         "\xe4\xb8\x41\xe4\x9b"},
        // Not UTF-8, and no control either: left for the terminal to show as it does.
        {"Latin-1 letters", "caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff"},
        // Characters of two, three and four bytes whose later bytes lie in 0x80 to 0x9F.
        {"UTF-8 characters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\x80",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\x80",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escapeControlBytes(c.text, ConsoleBytes::Utf8), c.onLinux);
        EXPECT_EQ(escapeControlBytes(c.text, ConsoleBytes::AnsiCodePage), c.onWindows);
    }
}

// A Linux locale of one byte per character: every byte 0x80 to 0x9F is a C1 control to the
// terminal, inside a UTF-8 character too; 0xA0 to 0xFF are its letters.
TEST(VisibleText, SingleByteLocaleEscapesEvery0x80To0x9F) {
    const struct {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"C0 and DEL as on every console", "a\x1b[2J\n\x7f", "a\\x1b[2J\\x0a\\x7f"},
        {"a UTF-8 character whose second byte is CSI",
         "/\xc3\x9b"
         "2J",
         "/\xc3\\x9b"
         "2J"},
        {"C1 in UTF-8", "\xc2\x80\xc2\x9f", "\xc2\\x80\xc2\\x9f"},
        {"lone 0x80 to 0x9F", "\x80\x9b\x9f", "\\x80\\x9b\\x9f"},
        {"the euro sign in UTF-8", "\xe2\x82\xac", "\xe2\\x82\xac"},
        {"Latin-1 letters and the bytes next to the controls", "caf\xe9 \xa0\xff ~",
         "caf\xe9 \xa0\xff ~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escapeControlBytes(c.text, ConsoleBytes::SingleByte), c.shown);
    }
}

}  // namespace
