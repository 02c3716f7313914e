// The index of a hive's keys: made in one pass over the file as it is read, then looked up
// without change.
#include <algorithm>
#include <cstring>

#include "orvcore/ascii.h"
#include "platform/utf8.h"
#include "wine_hive.h"
#include "wine_hive_case.h"
#include "wine_hive_text.h"

namespace winehive {
namespace {

using text::isBlank;
using text::lineEnd;

// Walks the path of the key line whose '[' is just before `pos`, decoded and folded as key names
// are compared (foldKeyUnit), handing each UTF-16 unit to `sink`. False when the line ends before
// its ']'.
template <typename Sink>
bool walkKeyPath(std::string_view text, std::size_t pos, Sink&& sink) {
    // Plain ASCII and the doubled backslash between pieces are taken in place; the decoder takes
    // over from the first other escape or byte above 127.
    for (;; ++pos) {
        if (pos >= text.size()) return false;
        const char c = text[pos];
        if (c == ']') return true;
        if (c == '\\') {
            if (pos + 1 >= text.size() || text[pos + 1] != '\\') break;
            sink(u'\\');
            ++pos;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\0') break;
        sink(static_cast<char16_t>(lowerAscii(c)));
    }
    text::StringReader reader(text, pos, ']');
    for (char16_t unit;;) {
        switch (reader.next(unit)) {
            case text::StringReader::Step::Unit:
                sink(foldKeyUnit(unit));
                break;
            case text::StringReader::Step::End:
                return true;
            case text::StringReader::Step::Broken:
                return false;
        }
    }
}

// A path as find() takes it (UTF-8, pieces joined by single backslashes), as UTF-16 units folded
// as walkKeyPath folds them. A byte that starts no character stands for U+FFFD, as it does in the
// file.
std::u16string foldedPath(std::string_view path) {
    std::u16string units;
    units.reserve(path.size());
    while (!path.empty()) {
        const utf8::Decoded d = utf8::decode(path);
        path.remove_prefix(d.length);
        if (!d.valid) {
            units += text::kReplacement;
        } else if (d.codePoint < 0x10000) {
            units += foldKeyUnit(static_cast<char16_t>(d.codePoint));
        } else {
            units += static_cast<char16_t>(0xD800 + ((d.codePoint - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((d.codePoint - 0x10000) & 0x3FF));
        }
    }
    return units;
}

// Whether the key path of the key line `line` (its bytes from just after the '[') is `subtree`
// (folded) or lies under it. The bytes are compared in place, ASCII folded, as long as they are
// plain ASCII and doubled backslashes: that decides nearly every line at its first bytes. From
// the first other escape or byte above 127 on, the line is decoded and folded as walkKeyPath
// does, so that no spelling of a path in the file is judged otherwise than a lookup would judge
// it.
bool underSubtree(std::string_view line, const std::u16string& subtree) {
    std::size_t pos = 0;
    std::size_t matched = 0;
    for (;; ++pos) {
        if (pos >= line.size()) return false;
        const char c = line[pos];
        char16_t unit = 0;
        if (c == '\\') {
            if (pos + 1 >= line.size() || line[pos + 1] != '\\') break;
            unit = u'\\';
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            break;
        } else if (c == ']') {
            return matched == subtree.size();  // the subtree's own key, or a shorter path
        } else if (c == '\n' || c == '\0') {
            return false;  // no key line
        } else {
            unit = static_cast<char16_t>(lowerAscii(c));
        }
        if (matched == subtree.size()) return unit == u'\\';
        if (unit != subtree[matched++]) return false;
        if (c == '\\') ++pos;
    }
    // The rest decoded: what follows the subtree's units must be the path's end or a backslash.
    bool equal = true;
    std::size_t units = 0;
    char16_t after = 0;
    if (!walkKeyPath(line, 0, [&](char16_t unit) {
            if (units < subtree.size()) {
                equal = equal && unit == subtree[units];
            } else if (units == subtree.size()) {
                after = unit;
            }
            ++units;
        }))
        return false;
    return equal && units >= subtree.size() && (units == subtree.size() || after == u'\\');
}

// FNV-1a, over a path unit by unit as walkKeyPath gives it.
class PathHash {
public:
    void operator()(char16_t unit) { value_ = (value_ ^ unit) * 0x100000001b3ull; }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

}  // namespace

KeyIndex::KeyIndex(std::string_view hive) {
    add(hive);
    finish();
}

KeyIndex::KeyIndex(const std::vector<std::string_view>& subtrees) {
    for (const std::string_view subtree : subtrees) subtrees_.push_back(foldedPath(subtree));
}

bool KeyIndex::covers(std::string_view path) const {
    if (subtrees_.empty()) return true;
    const std::u16string units = foldedPath(path);
    for (const std::u16string& subtree : subtrees_) {
        if (units.compare(0, subtree.size(), subtree) != 0) continue;
        if (units.size() == subtree.size() || units[subtree.size()] == u'\\') return true;
    }
    return false;
}

void KeyIndex::add(std::string_view piece) {
    // A key line is one whose first byte after blanks is '['. Key lines are a fifth of a hive's
    // lines and '[' is rare elsewhere, so jumping from bracket to bracket passes over the value
    // lines without looking at them one by one.
    std::size_t at = 0;
    while (at < piece.size()) {
        if (inKeyLine_) {
            // A key line that began in an earlier piece.
            const void* nl = std::memchr(piece.data() + at, '\n', piece.size() - at);
            const std::size_t stop =
                nl != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(nl) - piece.data())
                    : piece.size();
            keyLine_.append(piece.data() + at, stop - at);
            if (nl == nullptr) break;
            at = stop + 1;
            endKeyLine(keyLine_, read_ + at);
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
            keyLineBegin_ = read_ + at;
            // Most key lines end within the piece they begin in, and are read where they are.
            const void* nl = std::memchr(piece.data() + at, '\n', piece.size() - at);
            if (nl != nullptr) {
                const auto stop =
                    static_cast<std::size_t>(static_cast<const char*>(nl) - piece.data());
                endKeyLine(piece.substr(at, stop - at), read_ + stop + 1);
                at = stop + 1;
                blanksSinceLineStart_ = true;
                continue;
            }
            inKeyLine_ = true;
            keyLine_.assign(piece.data() + at, piece.size() - at);
            break;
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

// At the end of a key line, whose bytes from just after its '[' are `line`, with `end` just past
// its line end: the key before it ends here, and the line's own key begins, when it is one the
// index keeps.
void KeyIndex::endKeyLine(std::string_view line, std::size_t end) {
    ++keyLinesRead_;
    // The previous key's text reaches to the end of this line, so that a value continued onto
    // it reads as it does in the whole file: cut short by a key line.
    if (keyOpen_) keys_.back().end = end;
    keyOpen_ = false;
    if (!kept(line)) return;
    PathHash hash;
    if (walkKeyPath(line, 0, hash)) {
        keys_.push_back(Key{hash.value(), keyLineBegin_, end});
        keyOpen_ = true;
    }
}

// Whether the key of the key line `line` lies at or under one of the subtrees: when there are
// none, every key does.
bool KeyIndex::kept(std::string_view line) const {
    if (subtrees_.empty()) return true;
    for (const std::u16string& subtree : subtrees_)
        if (underSubtree(line, subtree)) return true;
    return false;
}

void KeyIndex::finish() {
    if (inKeyLine_) endKeyLine(keyLine_, read_);
    inKeyLine_ = false;
    blanksSinceLineStart_ = true;
    if (keyOpen_) keys_.back().end = read_;
    keyOpen_ = false;
    keyLine_.clear();
    keyLine_.shrink_to_fit();
    // Sorted once, by hash and then by place in the file: a lookup halves the hashes, and of the
    // keys of one path the first in the file is met first, as Wine keeps the first when it loads.
    std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.begin < b.begin;
    });
    keys_.shrink_to_fit();
}

KeyIndex::Read KeyIndex::inMemory(std::string_view hive) {
    return [hive](std::size_t begin, std::size_t end) {
        if (begin >= hive.size()) return std::string();
        return std::string(hive.substr(begin, end - begin));
    };
}

std::optional<KeyIndex::Found> KeyIndex::find(std::string_view path, const Read& read) const {
    const std::u16string units = foldedPath(path);
    PathHash hash;
    for (const char16_t unit : units) hash(unit);
    auto candidate = std::lower_bound(keys_.begin(), keys_.end(), hash.value(),
                                      [](const Key& key, std::uint64_t h) { return key.hash < h; });
    for (; candidate != keys_.end(); ++candidate) {
        if (candidate->hash != hash.value()) break;
        Found found{read(candidate->begin, candidate->end), 0};
        std::size_t matched = 0;
        bool equal = true;
        const bool whole = walkKeyPath(found.text, 0, [&](char16_t unit) {
            equal = equal && matched < units.size() && units[matched] == unit;
            ++matched;
        });
        if (!whole || !equal || matched != units.size()) continue;
        const std::size_t end = lineEnd(found.text, 0);
        found.values = end < found.text.size() ? end + 1 : end;
        return found;
    }
    return std::nullopt;
}

}  // namespace winehive
