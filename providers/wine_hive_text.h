// The strings of a Wine registry file as Wine writes them: escaped names, data and key paths,
// read one UTF-16 unit at a time, and UTF-16 written out as UTF-8. Shared by the key index and
// the value reader; nothing here touches the file system.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "orvshared/utf8.h"

namespace winehive::text {

constexpr char16_t kReplacement = 0xFFFD;

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The offset of the '\n' that ends the line holding `pos`, or the size of `text`.
inline std::size_t lineEnd(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
    return nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data())
                         : text.size();
}

inline std::size_t skipBlanks(std::string_view text, std::size_t pos, std::size_t end) {
    while (pos < end && isBlank(text[pos])) ++pos;
    return pos;
}

inline bool startsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
    return text.size() - pos >= prefix.size() && text.compare(pos, prefix.size(), prefix) == 0;
}

// Appends UTF-16 code units to a string as UTF-8, joining surrogate pairs, and counts the units:
// what the registry counts a text's length in.
class Utf8Writer {
public:
    explicit Utf8Writer(std::string& out) : out_(out) {}

    void put(char16_t unit) {
        ++units_;
        if (high_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                utf8::append(out_, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                                       (static_cast<char32_t>(unit) - 0xDC00));
                high_ = 0;
                return;
            }
            utf8::append(out_, kReplacement);
            high_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            utf8::append(out_, kReplacement);
        } else {
            utf8::append(out_, unit);
        }
    }

    // A high surrogate still waiting for its pair becomes U+FFFD.
    void finish() {
        if (high_ != 0) utf8::append(out_, kReplacement);
        high_ = 0;
    }

    std::size_t units() const { return units_; }

private:
    std::string& out_;
    char16_t high_ = 0;
    std::size_t units_ = 0;
};

// Reads one escaped string of the file (a quoted name or data, or a key path in brackets) up to
// its unescaped delimiter, one UTF-16 code unit at a time. The escapes are the ones Wine writes:
// \a \b \e \f \n \r \t \v, \x with one to four hex digits, one to three octal digits, and a
// backslash before any other character for that character itself. Bytes above 127, which Wine
// never writes but an editor might, are read as UTF-8.
class StringReader {
public:
    enum class Step { Unit, End, Broken };

    StringReader(std::string_view text, std::size_t pos, char delimiter)
        : text_(text), pos_(pos), delimiter_(delimiter) {}

    Step next(char16_t& unit) {
        if (pending_ != 0) {
            unit = pending_;
            pending_ = 0;
            return Step::Unit;
        }
        // A string ends on its own line; a line end or a NUL byte before the delimiter means it
        // was cut.
        if (pos_ >= text_.size()) return Step::Broken;
        const char c = text_[pos_];
        if (c == '\n' || c == '\0') return Step::Broken;
        if (c == delimiter_) {
            ++pos_;
            return Step::End;
        }
        if (c == '\\') return escape(unit);
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos_;
            unit = static_cast<char16_t>(c);
            return Step::Unit;
        }
        return readUtf8(unit);
    }

    // Just past the delimiter, once next() has returned End.
    std::size_t position() const { return pos_; }

private:
    Step escape(char16_t& unit) {
        ++pos_;
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\0') return Step::Broken;
        const char c = text_[pos_++];
        switch (c) {
            case 'a':
                unit = 0x07;
                return Step::Unit;
            case 'b':
                unit = 0x08;
                return Step::Unit;
            case 'e':
                unit = 0x1B;
                return Step::Unit;
            case 'f':
                unit = 0x0C;
                return Step::Unit;
            case 'n':
                unit = 0x0A;
                return Step::Unit;
            case 'r':
                unit = 0x0D;
                return Step::Unit;
            case 't':
                unit = 0x09;
                return Step::Unit;
            case 'v':
                unit = 0x0B;
                return Step::Unit;
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                for (int d; digits < 4 && pos_ < text_.size() && (d = hexDigit(text_[pos_])) >= 0;
                     ++digits, ++pos_)
                    value = value * 16 + static_cast<unsigned>(d);
                // "\x" with no digit after it stands for the letter, as Wine reads it.
                unit = digits == 0 ? u'x' : static_cast<char16_t>(value);
                return Step::Unit;
            }
            default:
                break;
        }
        if (c >= '0' && c <= '7') {
            unsigned value = static_cast<unsigned>(c - '0');
            for (int digits = 1;
                 digits < 3 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7';
                 ++digits, ++pos_)
                value = value * 8 + static_cast<unsigned>(text_[pos_] - '0');
            unit = static_cast<char16_t>(value);
            return Step::Unit;
        }
        unit = static_cast<char16_t>(static_cast<unsigned char>(c));
        return Step::Unit;
    }

    // One UTF-8 sequence; a byte that does not start a well-formed one stands for U+FFFD alone.
    Step readUtf8(char16_t& unit) {
        const utf8::Decoded d = utf8::decode(text_.substr(pos_));
        pos_ += d.length;
        if (!d.valid) {
            unit = kReplacement;
        } else if (d.codePoint < 0x10000) {
            unit = static_cast<char16_t>(d.codePoint);
        } else {
            unit = static_cast<char16_t>(0xD800 + ((d.codePoint - 0x10000) >> 10));
            pending_ = static_cast<char16_t>(0xDC00 + ((d.codePoint - 0x10000) & 0x3FF));
        }
        return Step::Unit;
    }

    std::string_view text_;
    std::size_t pos_;
    char delimiter_;
    char16_t pending_ = 0;
};

// Decodes the string at `pos` into UTF-8, appended to `out`, and adds its UTF-16 units to
// `units`. Returns the offset past its delimiter, or nullopt when the string is cut off.
inline std::optional<std::size_t> readString(std::string_view text, std::size_t pos, char delimiter,
                                             std::string& out, std::size_t& units) {
    StringReader reader(text, pos, delimiter);
    Utf8Writer writer(out);
    for (char16_t unit;;) {
        switch (reader.next(unit)) {
            case StringReader::Step::Unit:
                writer.put(unit);
                break;
            case StringReader::Step::End:
                writer.finish();
                units += writer.units();
                return reader.position();
            case StringReader::Step::Broken:
                return std::nullopt;
        }
    }
}

}  // namespace winehive::text
