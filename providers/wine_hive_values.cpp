// The values of one key: value lines parsed one after another, and enumerated into the
// caller's buffers as the registry's narrow-text interface does.
#include <cstring>

#include "wine_hive.h"
#include "wine_hive_text.h"

namespace winehive {
namespace {

using text::hexDigit;
using text::lineEnd;
using text::readString;
using text::skipBlanks;
using text::startsWith;

// Parses a hex byte list ("hex:" and "hex(N):") from `pos`, following continuation lines.
// Returns the offset of the end of its last line, or nullopt when the list is malformed.
std::optional<std::size_t> readHexBytes(std::string_view text, std::size_t pos, std::string& out) {
    std::size_t end = lineEnd(text, pos);
    for (;;) {
        pos = skipBlanks(text, pos, end);
        while (pos < end && hexDigit(text[pos]) >= 0) {
            unsigned byte = static_cast<unsigned>(hexDigit(text[pos++]));
            if (pos < end && hexDigit(text[pos]) >= 0)
                byte = byte * 16 + static_cast<unsigned>(hexDigit(text[pos++]));
            if (pos < end && hexDigit(text[pos]) >= 0) return std::nullopt;
            out += static_cast<char>(byte);
            pos = skipBlanks(text, pos, end);
            if (pos < end && text[pos] == ',') pos = skipBlanks(text, pos + 1, end);
        }
        if (pos == end) return end;
        // A trailing backslash carries the list on to the next line; what follows it on its own
        // line is not looked at, as Wine does not look at it.
        if (text[pos] != '\\' || end >= text.size()) return std::nullopt;
        pos = end + 1;
        end = lineEnd(text, pos);
    }
}

// Parses "dword:" data: one to eight hex digits, then nothing but blanks.
std::optional<std::string> readDword(std::string_view text, std::size_t pos, std::size_t end) {
    std::uint32_t number = 0;
    int digits = 0;
    for (int d; pos < end && (d = hexDigit(text[pos])) >= 0; ++pos, ++digits) {
        if (digits == 8) return std::nullopt;
        number = number * 16 + static_cast<std::uint32_t>(d);
    }
    if (digits == 0 || skipBlanks(text, pos, end) != end) return std::nullopt;
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return bytes;
}

// The value whose line starts (after blanks) at `pos`. Returns the offset of the end of its last
// line, or nullopt when it does not parse; `value` is then unspecified.
std::optional<std::size_t> readValue(std::string_view text, std::size_t pos, Value& value) {
    const std::size_t end = lineEnd(text, pos);
    value.name.clear();
    value.data.clear();
    value.nameCount = 0;
    value.dataCount = 0;
    if (text[pos] == '@') {
        ++pos;
    } else {
        const auto afterName = readString(text, pos + 1, '"', value.name, value.nameCount);
        if (!afterName) return std::nullopt;
        pos = *afterName;
    }
    pos = skipBlanks(text, pos, end);
    if (pos == end || text[pos] != '=') return std::nullopt;
    pos = skipBlanks(text, pos + 1, end);

    struct QuotedForm {
        std::string_view prefix;
        std::uint32_t type;
    };
    static constexpr QuotedForm kQuotedForms[] = {{"\"", kString},
                                                  {"str:\"", kString},
                                                  {"str(2):\"", kExpandString},
                                                  {"str(7):\"", kMultiString}};
    for (const QuotedForm& form : kQuotedForms) {
        if (!startsWith(text, pos, form.prefix)) continue;
        if (!readString(text, pos + form.prefix.size(), '"', value.data, value.dataCount))
            return std::nullopt;
        // The registry keeps a string with its NUL; the file leaves it out. What follows the
        // closing quote on its line is not looked at, as Wine does not look at it.
        value.data += '\0';
        ++value.dataCount;
        value.type = form.type;
        return end;
    }
    if (startsWith(text, pos, "dword:")) {
        auto bytes = readDword(text, pos + 6, end);
        if (!bytes) return std::nullopt;
        value.type = kDword;
        value.data = std::move(*bytes);
        value.dataCount = value.data.size();
        return end;
    }
    if (startsWith(text, pos, "hex:")) {
        value.type = kBinary;
        const auto last = readHexBytes(text, pos + 4, value.data);
        value.dataCount = value.data.size();
        return last;
    }
    if (startsWith(text, pos, "hex(")) {
        pos += 4;
        std::uint32_t type = 0;
        int digits = 0;
        for (int d; pos < end && (d = hexDigit(text[pos])) >= 0; ++pos, ++digits) {
            if (digits == 8) return std::nullopt;
            type = type * 16 + static_cast<std::uint32_t>(d);
        }
        if (digits == 0 || !startsWith(text, pos, "):")) return std::nullopt;
        std::string bytes;
        const auto last = readHexBytes(text, pos + 2, bytes);
        if (!last) return std::nullopt;
        value.type = type;
        // String types written as bytes hold UTF-16 as stored, without a NUL added (an odd last
        // byte is no unit of it).
        const bool isText = type == kString || type == kExpandString || type == kMultiString;
        value.dataCount = isText ? bytes.size() / 2 : bytes.size();
        value.data = isText ? utf16ToUtf8(bytes) : std::move(bytes);
        return last;
    }
    return std::nullopt;
}

}  // namespace

bool nextValue(std::string_view hive, std::size_t& pos, Value& value) {
    while (pos < hive.size()) {
        const std::size_t end = lineEnd(hive, pos);
        const std::size_t first = skipBlanks(hive, pos, end);
        if (first < end && hive[first] == '[') return false;
        if (first < end && (hive[first] == '"' || hive[first] == '@')) {
            const auto last = readValue(hive, first, value);
            if (last) {
                pos = *last < hive.size() ? *last + 1 : *last;
                return true;
            }
        }
        // Comments (";"), options ("#time=", "#link"), blank lines, and lines that do not parse,
        // among them the continuation lines of a value that did not.
        pos = end < hive.size() ? end + 1 : end;
    }
    return false;
}

KeyValues::KeyValues(std::string_view hive, std::size_t start)
    : hive_(hive), start_(start), cursor_(start) {}

const Value* KeyValues::at(std::uint32_t index) {
    // The same index again is the usual retry with larger buffers.
    if (lastIndex_ && *lastIndex_ == index) return &last_;
    lastIndex_.reset();
    if (index < cursorIndex_) {
        cursor_ = start_;
        cursorIndex_ = 0;
    }
    while (nextValue(hive_, cursor_, last_)) {
        if (cursorIndex_++ == index) {
            lastIndex_ = index;
            return &last_;
        }
    }
    return nullptr;
}

EnumResult enumValue(KeyValues& values, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    const Value* value = values.at(index);
    if (value == nullptr) return EnumResult::NoMoreItems;
    if (value->nameCount >= nameSize || value->dataCount > dataSize) return EnumResult::MoreData;
    std::memcpy(name, value->name.data(), value->name.size());
    name[value->name.size()] = '\0';
    nameSize = static_cast<std::uint32_t>(value->name.size());
    std::memcpy(data, value->data.data(), value->data.size());
    dataSize = static_cast<std::uint32_t>(value->data.size());
    return EnumResult::Done;
}

}  // namespace winehive
