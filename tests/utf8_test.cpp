// The one UTF-8 decoder: what is a character and what is not, by the rules of Unicode.
#include "orvshared/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, DecodesOneCharacterOrPassesOverOneByte) {
    const struct {
        std::string text;
        bool valid;
        char32_t codePoint;
        std::size_t length;
    } cases[] = {
        {"A", true, U'A', 1},
        {std::string("\0", 1), true, 0, 1},
        {"\xC3\xA9x", true, 0xE9, 2},
        {"\xE4\xB8\xAD", true, 0x4E2D, 3},
        {"\xF0\x9F\x98\x80", true, 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", true, 0x10FFFF, 4},
        {"\xEF\xBF\xBD", true, 0xFFFD, 3},
        // Overlong forms.
        {"\xC0\xAF", false, 0, 1},
        {"\xC1\xBF", false, 0, 1},
        {"\xE0\x9F\xBF", false, 0, 1},
        {"\xF0\x8F\xBF\xBF", false, 0, 1},
        // UTF-16 surrogates, and beyond U+10FFFF.
        {"\xED\xA0\x80", false, 0, 1},
        {"\xED\x9F\xBF", true, 0xD7FF, 3},
        {"\xF4\x90\x80\x80", false, 0, 1},
        {"\xF5\x80\x80\x80", false, 0, 1},
        // A continuation byte alone, a sequence cut short or broken by another byte.
        {"\x80", false, 0, 1},
        {"\xC3", false, 0, 1},
        {"\xE4\xB8", false, 0, 1},
        {"\xE4\xB8"
         "A",
         false, 0, 1},
        {"\xC3\xC3\xA9", false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const utf8::Decoded d = utf8::decode(c.text);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_EQ(d.length, c.length);
        if (c.valid) {
            EXPECT_EQ(d.codePoint, c.codePoint);
        }
        // A text is UTF-8 only when each of its characters is.
        if (c.length == c.text.size()) {
            EXPECT_EQ(utf8::isValid(c.text), c.valid);
        }
        if (!c.valid) {
            EXPECT_FALSE(utf8::isValid("ok " + c.text));
        }
    }
    EXPECT_TRUE(utf8::isValid(""));
    EXPECT_TRUE(utf8::isValid("plain \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"));
}

TEST(Utf8, AppendsWhatItDecodes) {
    for (const char32_t c : {U'\0', U'A', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFD',
                             U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        SCOPED_TRACE(static_cast<unsigned long>(c));
        std::string out;
        utf8::append(out, c);
        const utf8::Decoded d = utf8::decode(out);
        EXPECT_TRUE(d.valid);
        EXPECT_EQ(d.codePoint, c);
        EXPECT_EQ(d.length, out.size());
    }
}

}  // namespace
