#include "wine_hive.h"

#include <algorithm>
#include <cstring>

#include "orvcore/ascii.h"
#include "platform/utf8.h"

namespace winehive {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr char16_t kReplacement = 0xFFFD;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The offset of the '\n' that ends the line holding `pos`, or the size of `text`.
std::size_t lineEnd(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
    return nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data())
                         : text.size();
}

std::size_t skipBlanks(std::string_view text, std::size_t pos, std::size_t end) {
    while (pos < end && isBlank(text[pos])) ++pos;
    return pos;
}

bool startsWith(std::string_view text, std::size_t pos, std::string_view prefix) {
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
std::optional<std::size_t> readString(std::string_view text, std::size_t pos, char delimiter,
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

// Walks the path of the key line whose '[' is just before `pos`, decoded, with its ASCII letters
// in lower case (the form in which key paths are compared), handing each byte to `sink`. False
// when the line ends before its ']'. `scratch` holds what the decoder gives.
template <typename Sink>
bool walkKeyPath(std::string_view text, std::size_t pos, std::string& scratch, Sink&& sink) {
    // Plain ASCII and the doubled backslash between pieces are taken in place; the decoder takes
    // over from the first other escape or byte above 127.
    for (;; ++pos) {
        if (pos >= text.size()) return false;
        const char c = text[pos];
        if (c == ']') return true;
        if (c == '\\') {
            if (pos + 1 >= text.size() || text[pos + 1] != '\\') break;
            sink('\\');
            ++pos;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\0') break;
        sink(lowerAscii(c));
    }
    scratch.clear();
    std::size_t units = 0;
    if (!readString(text, pos, ']', scratch, units)) return false;
    for (const char c : scratch) sink(lowerAscii(c));
    return true;
}

// FNV-1a, over a path byte by byte as walkKeyPath gives it.
class PathHash {
public:
    void operator()(char c) {
        value_ = (value_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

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

bool hasHeader(std::string_view hive) {
    const std::size_t end = lineEnd(hive, 0);
    std::string_view first = hive.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    return first == kHeader;
}

KeyIndex::KeyIndex(std::string_view hive) {
    add(hive);
    finish();
}

void KeyIndex::add(std::string_view piece) {
    // A key line is one whose first byte after blanks is '['. Key lines are a fifth of a hive's
    // lines and '[' is rare elsewhere, so jumping from bracket to bracket passes over the value
    // lines without looking at them one by one.
    std::size_t at = 0;
    while (at < piece.size()) {
        if (inKeyLine_) {
            const void* nl = std::memchr(piece.data() + at, '\n', piece.size() - at);
            const std::size_t stop =
                nl != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(nl) - piece.data())
                    : piece.size();
            keyLine_.append(piece.data() + at, stop - at);
            if (nl == nullptr) break;
            at = stop + 1;
            endKeyLine(read_ + at);
            inKeyLine_ = false;
            blanksSinceLineStart_ = true;
            continue;
        }
        const void* bracket = std::memchr(piece.data() + at, '[', piece.size() - at);
        if (bracket == nullptr) {
            blanksSinceLineStart_ = blanksToEnd(piece, at);
            break;
        }
        const auto b = static_cast<std::size_t>(static_cast<const char*>(bracket) - piece.data());
        std::size_t back = b;
        while (back > at && isBlank(piece[back - 1])) --back;
        const bool keyLine = back > at ? piece[back - 1] == '\n' : blanksSinceLineStart_;
        at = b + 1;
        if (keyLine) {
            inKeyLine_ = true;
            keyLineBegin_ = read_ + at;
            keyLine_.clear();
        } else {
            blanksSinceLineStart_ = false;  // inside a value line
        }
    }
    read_ += piece.size();
}

// Whether, at the end of `piece`, nothing but blanks has come since the last line start, given
// that nothing but blanks had come before `from` when that was blanksSinceLineStart_.
bool KeyIndex::blanksToEnd(std::string_view piece, std::size_t from) const {
    std::size_t back = piece.size();
    while (back > from && isBlank(piece[back - 1])) --back;
    return back > from ? piece[back - 1] == '\n' : blanksSinceLineStart_;
}

// At the end of a key line, whose bytes keyLine_ holds, with `end` just past its line end: the key
// before it ends here, and the line's own key begins.
void KeyIndex::endKeyLine(std::size_t end) {
    ++keyLinesRead_;
    // The previous key's text reaches to the end of this line, so that a value continued onto
    // it reads as it does in the whole file: cut short by a key line.
    if (keyOpen_) keys_.back().end = end;
    keyOpen_ = false;
    PathHash hash;
    if (walkKeyPath(keyLine_, 0, scratch_, hash)) {
        keys_.push_back(Key{hash.value(), keyLineBegin_, end});
        keyOpen_ = true;
    }
}

void KeyIndex::finish() {
    if (inKeyLine_) endKeyLine(read_);
    inKeyLine_ = false;
    blanksSinceLineStart_ = true;
    if (keyOpen_) keys_.back().end = read_;
    keyOpen_ = false;
    keyLine_.clear();
    keyLine_.shrink_to_fit();
}

KeyIndex::Read KeyIndex::inMemory(std::string_view hive) {
    return [hive](std::size_t begin, std::size_t end) {
        if (begin >= hive.size()) return std::string();
        return std::string(hive.substr(begin, end - begin));
    };
}

std::optional<KeyIndex::Found> KeyIndex::find(std::string_view path, const Read& read) const {
    PathHash hash;
    for (const char c : path) hash(lowerAscii(c));
    // A listing looks up a few keys, or thousands: the first few are found by a pass over the
    // hashes, in the order of the file, and the many after them by halving the hashes, sorted
    // once. Keys of one hash stay in the order of the file, so that the first key of a path is
    // the one found, as Wine keeps the first when it loads.
    constexpr std::size_t kLookupsBeforeSorting = 8;
    if (!sorted_ && ++lookups_ > kLookupsBeforeSorting) {
        std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.begin < b.begin;
        });
        sorted_ = true;
    }
    auto candidate = keys_.begin();
    if (sorted_)
        candidate = std::lower_bound(keys_.begin(), keys_.end(), hash.value(),
                                     [](const Key& key, std::uint64_t h) { return key.hash < h; });
    std::string scratch;
    for (; candidate != keys_.end(); ++candidate) {
        if (candidate->hash != hash.value()) {
            if (sorted_) break;
            continue;
        }
        ++keyLinesRead_;
        Found found{read(candidate->begin, candidate->end), 0};
        std::size_t matched = 0;
        bool equal = true;
        const bool whole = walkKeyPath(found.text, 0, scratch, [&](char c) {
            equal = equal && matched < path.size() && lowerAscii(path[matched]) == c;
            ++matched;
        });
        if (!whole || !equal || matched != path.size()) continue;
        const std::size_t end = lineEnd(found.text, 0);
        found.values = end < found.text.size() ? end + 1 : end;
        return found;
    }
    return std::nullopt;
}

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

std::string utf16ToUtf8(std::string_view bytes) {
    std::string out;
    Utf8Writer writer(out);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        writer.put(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    writer.finish();
    return out;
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
