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

// lowerAscii of each byte, looked up.
constexpr struct LowerAscii {
    char byte[256];
    constexpr LowerAscii() : byte() {
        for (int b = 0; b < 256; ++b)
            byte[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    }
    char operator[](unsigned char b) const { return byte[b]; }
} kLowerAscii;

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
        sink(static_cast<char16_t>(orvcore::lowerAscii(c)));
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

// What a glance at a key line's first bytes tells of its key against a subtree.
enum class Glance { Outside, Under, Decode, Unfinished };

// A glance at `text`, the bytes of a key line from just after its '[' (all of the line, or the
// part of it that has been read), against a subtree spelled `plain`: in ASCII, lower case, with
// its backslashes doubled, as the file spells it plainly. The bytes are compared in place, ASCII
// letters in either case. They decide nearly every line at its first bytes: where a byte that
// starts an escape is met, the line must be decoded to be judged (Decode). A byte above 127
// stands for a unit that folds to no ASCII letter, so it never spells a unit of `plain`.
Glance glance(std::string_view text, std::string_view plain, std::size_t from = 0) {
    const std::size_t n = std::min(text.size(), plain.size());
    std::size_t k = from;
    while (k < n && orvcore::lowerAscii(text[k]) == plain[k]) ++k;
    if (k == text.size()) return Glance::Unfinished;
    const char b = text[k];
    if (k < plain.size()) {
        if (b == '\\') return Glance::Decode;
        if (plain[k] != '\\' || static_cast<unsigned char>(b) >= 0x80) return Glance::Outside;
        // Where the second backslash of a pair was wanted, the first began an escape.
        std::size_t run = 0;
        while (run < k && plain[k - 1 - run] == '\\') ++run;
        return run % 2 == 1 ? Glance::Decode : Glance::Outside;
    }
    if (b == ']') return Glance::Under;
    if (b != '\\') return Glance::Outside;  // a longer piece
    if (k + 1 == text.size()) return Glance::Unfinished;
    return text[k + 1] == '\\' ? Glance::Under : Glance::Decode;
}

// Whether the key of the key line `line` is `subtree` (folded units) or lies under it, the line
// decoded and folded as walkKeyPath does, so that no spelling of a path in the file is judged
// otherwise than a lookup would judge it.
bool decodedUnder(std::string_view line, const std::u16string& subtree) {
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

// The plain spelling of a subtree's folded units (see glance), or nothing when it has a unit
// beyond ASCII.
std::string plainSpelling(const std::u16string& units) {
    std::string plain;
    for (const char16_t unit : units) {
        if (unit >= 0x80) return std::string();
        plain += static_cast<char>(unit);
        if (unit == u'\\') plain += '\\';
    }
    return plain;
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
    for (const std::string_view path : subtrees) {
        Subtree subtree{foldedPath(path), std::string()};
        subtree.plain = plainSpelling(subtree.units);
        allPlain_ = allPlain_ && !subtree.plain.empty();
        subtrees_.push_back(std::move(subtree));
    }
    // The bytes that every plain spelling begins with, and which of its backslashes are the
    // second of a pair.
    if (!allPlain_ || subtrees_.empty()) return;
    shared_ = subtrees_.front().plain;
    for (const Subtree& subtree : subtrees_) {
        std::size_t k = 0;
        while (k < shared_.size() && k < subtree.plain.size() && subtree.plain[k] == shared_[k])
            ++k;
        shared_.resize(k);
    }
    bool pairOpen = false;  // the byte before is the first backslash of a pair
    for (const char c : shared_) {
        secondOfPair_.push_back(pairOpen && c == '\\');
        pairOpen = c == '\\' && !pairOpen;
    }
}

bool KeyIndex::covers(std::string_view path) const {
    if (subtrees_.empty()) return true;
    const std::u16string units = foldedPath(path);
    for (const Subtree& subtree : subtrees_) {
        const std::size_t n = subtree.units.size();
        if (units.compare(0, n, subtree.units) != 0) continue;
        if (units.size() == n || units[n] == u'\\') return true;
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
        if (keyLine && !keyOpen_ && plainlyOutside(piece.substr(at))) {
            // A key the index does not keep, and no key before it waits for this line's end:
            // the rest of the line is passed over with the value lines after it.
            ++keyLinesRead_;
            blanksSinceLineStart_ = false;
        } else if (keyLine) {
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

// Whether the key of the key line `line` (all of it, from just after its '[') lies at or under
// one of the subtrees: when there are none, every key does.
bool KeyIndex::kept(std::string_view line) const {
    if (subtrees_.empty()) return true;
    for (const Subtree& subtree : subtrees_) {
        const Glance seen = subtree.plain.empty() ? Glance::Decode : glance(line, subtree.plain);
        if (seen == Glance::Under) return true;
        if (seen == Glance::Decode && decodedUnder(line, subtree.units)) return true;
    }
    return false;
}

// Whether a glance at the start of a key line, `text`, shows that its key lies under none of the
// subtrees.
bool KeyIndex::plainlyOutside(std::string_view text) const {
    if (subtrees_.empty() || !allPlain_) return false;
    // Most key lines part from every subtree within the bytes that the subtrees share.
    const std::size_t n = std::min(text.size(), shared_.size());
    std::size_t k = 0;
    while (k < n && kLowerAscii[static_cast<unsigned char>(text[k])] == shared_[k]) ++k;
    if (k < n) {
        if (text[k] == '\\') return false;  // an escape, which may spell the byte wanted
        // Where the second backslash of a pair was wanted, the first began an escape.
        return shared_[k] != '\\' || !secondOfPair_[k];
    }
    for (const Subtree& subtree : subtrees_)
        if (glance(text, subtree.plain, k) != Glance::Outside) return false;
    return true;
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
