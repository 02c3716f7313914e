// The index of a hive's keys: made in one pass over the file as it is read, then looked up
// without change.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "orvcore/ascii.h"
#include "orvshared/utf8.h"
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

// What a byte of a key line is to a piece that "*" stands for: most are part of it.
constexpr struct AnyPieceByte {
    static constexpr unsigned char kPart = 0, kEnd = 1, kLineEnd = 2, kBeyondAscii = 3;
    unsigned char kind[256];
    constexpr AnyPieceByte() : kind() {
        for (int b = 0x80; b < 256; ++b) kind[b] = kBeyondAscii;
        kind[static_cast<unsigned char>(']')] = kEnd;
        kind[static_cast<unsigned char>('\\')] = kEnd;
        kind[static_cast<unsigned char>('\n')] = kLineEnd;
        kind[0] = kLineEnd;
    }
    unsigned char operator[](unsigned char b) const { return kind[b]; }
} kAnyPieceByte;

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

// Whether `units` (a key's path, folded) is `subtree` or lies under it: the key has at least its
// pieces, and each is the subtree's piece there, or any piece where the subtree has "*".
bool atOrUnder(std::u16string_view units, const std::vector<PathPiece>& subtree) {
    std::size_t k = 0;
    for (std::size_t p = 0; p < subtree.size(); ++p) {
        if (p > 0) {
            if (k == units.size() || units[k] != u'\\') return false;
            ++k;
        }
        if (subtree[p].any) {
            while (k < units.size() && units[k] != u'\\') ++k;
            continue;
        }
        const std::u16string& piece = subtree[p].units;
        if (units.compare(k, piece.size(), piece) != 0) return false;
        k += piece.size();
    }
    return k == units.size() || units[k] == u'\\';
}

// What a glance at a key line's first bytes tells of its key against a subtree.
enum class Glance { Outside, Under, Decode, Unfinished };

// A glance at `text`, the bytes of a key line from just after its '[' (all of the line, or the
// part of it that has been read), against `subtree`, whose pieces are all ASCII. The bytes are
// read in place as walkKeyPath reads its plain part (ASCII letters in either case, a doubled
// backslash between pieces) and decide nearly every line at its first bytes; where another
// escape, or a byte above 127 in a piece that "*" stands for, is met, the line must be decoded to
// be judged (Decode). A byte above 127 elsewhere stands for a unit that folds to no ASCII letter,
// so it never spells a unit of a piece; a line end or a NUL before the ']' leaves the line
// without a key. The glance may start at the piece `from`, at byte `k`, when the bytes before it
// (with the separator after them) are known to spell the pieces before it plainly.
Glance glance(std::string_view text, const std::vector<PathPiece>& subtree, std::size_t from = 0,
              std::size_t k = 0) {
    // At a backslash: Under/Outside's separator, the first of a pair, or an escape.
    const auto pairAt = [&text](std::size_t at) {
        if (at + 1 == text.size()) return Glance::Unfinished;
        return text[at + 1] == '\\' ? Glance::Under : Glance::Decode;
    };
    for (std::size_t p = from; p < subtree.size(); ++p) {
        if (p > from) {
            if (k == text.size()) return Glance::Unfinished;
            if (text[k] != '\\') return Glance::Outside;  // a longer piece, or the key's end
            const Glance pair = pairAt(k);
            if (pair != Glance::Under) return pair;
            k += 2;
        }
        if (subtree[p].any) {
            while (k < text.size() &&
                   kAnyPieceByte[static_cast<unsigned char>(text[k])] == AnyPieceByte::kPart)
                ++k;
            if (k == text.size()) return Glance::Unfinished;
            switch (kAnyPieceByte[static_cast<unsigned char>(text[k])]) {
                case AnyPieceByte::kLineEnd:
                    return Glance::Outside;
                case AnyPieceByte::kBeyondAscii:
                    return Glance::Decode;
                default:
                    continue;  // the piece's end
            }
        }
        const std::string& plain = subtree[p].plain;
        const std::size_t stop = std::min(text.size(), k + plain.size());
        std::size_t i = 0;
        while (k < stop && kLowerAscii[static_cast<unsigned char>(text[k])] == plain[i]) ++k, ++i;
        if (i < plain.size()) {
            if (k == text.size()) return Glance::Unfinished;
            if (text[k] != '\\') return Glance::Outside;
            // A pair ends the key's piece before the subtree's: outside.
            const Glance pair = pairAt(k);
            return pair == Glance::Under ? Glance::Outside : pair;
        }
    }
    if (k == text.size()) return Glance::Unfinished;
    if (text[k] == ']') return Glance::Under;
    if (text[k] != '\\') return Glance::Outside;  // a longer piece
    return pairAt(k);
}

// Whether the key of the key line `line` is `subtree` or lies under it, the line decoded and
// folded as walkKeyPath does, so that no spelling of a path in the file is judged otherwise than
// a lookup would judge it.
bool decodedUnder(std::string_view line, const std::vector<PathPiece>& subtree) {
    std::u16string units;
    if (!walkKeyPath(line, 0, [&units](char16_t unit) { units += unit; })) return false;
    return atOrUnder(units, subtree);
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
    for (std::string_view path : subtrees) {
        Subtree subtree;
        // Its pieces, split at each backslash.
        for (bool last = false; !last;) {
            const std::size_t cut = path.find('\\');
            last = cut == std::string_view::npos;
            const std::string_view name = path.substr(0, cut);
            PathPiece piece;
            piece.any = name == kAnyPiece;
            if (!piece.any) piece.units = foldedPath(name);
            for (const char16_t unit : piece.units) {
                if (unit >= 0x80) subtree.plain = false;
                piece.plain += static_cast<char>(unit);
            }
            subtree.pieces.push_back(std::move(piece));
            if (!last) path.remove_prefix(cut + 1);
        }
        allPlain_ = allPlain_ && subtree.plain;
        subtrees_.push_back(std::move(subtree));
    }
    // The pieces that every subtree begins with and has more after (none is "*"), spelled
    // plainly: in lower case, each followed by the doubled backslash before the next.
    if (!allPlain_ || subtrees_.empty()) return;
    const std::vector<PathPiece>& front = subtrees_.front().pieces;
    for (;; ++sharedPieces_) {
        bool all = true;
        for (const Subtree& subtree : subtrees_) {
            const auto& pieces = subtree.pieces;
            all = all && sharedPieces_ + 1 < pieces.size() && !pieces[sharedPieces_].any &&
                  !front[sharedPieces_].any &&
                  pieces[sharedPieces_].plain == front[sharedPieces_].plain;
        }
        if (!all) break;
        shared_ += front[sharedPieces_].plain;
        shared_ += "\\\\";
    }
    // 0x20 over each letter: a byte ORed with it is the letter in lower case when it was the
    // letter in either case, and never otherwise.
    for (const char c : shared_) sharedCase_ += c >= 'a' && c <= 'z' ? '\x20' : '\0';
}

bool KeyIndex::covers(std::string_view path) const {
    if (subtrees_.empty()) return true;
    const std::u16string units = foldedPath(path);
    for (const Subtree& subtree : subtrees_)
        if (atOrUnder(units, subtree.pieces)) return true;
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
        const Glance seen = subtree.plain ? glance(line, subtree.pieces) : Glance::Decode;
        if (seen == Glance::Under) return true;
        if (seen == Glance::Decode && decodedUnder(line, subtree.pieces)) return true;
    }
    return false;
}

// Whether a glance at the start of a key line, `text`, shows that its key lies under none of the
// subtrees.
bool KeyIndex::plainlyOutside(std::string_view text) const {
    if (subtrees_.empty() || !allPlain_) return false;
    // Most key lines part from every subtree at a letter within the bytes that the subtrees
    // share: the bytes before it are the same tokens for all of them. The bytes are compared
    // eight at a time while they are the same.
    const std::size_t n = std::min(text.size(), shared_.size());
    std::size_t k = 0;
    for (std::uint64_t t, c, want; k + 8 <= n; k += 8) {
        std::memcpy(&t, text.data() + k, 8);
        std::memcpy(&c, sharedCase_.data() + k, 8);
        std::memcpy(&want, shared_.data() + k, 8);
        if ((t | c) != want) break;
    }
    while (k < n && kLowerAscii[static_cast<unsigned char>(text[k])] == shared_[k]) ++k;
    if (k < n && text[k] != '\\' && shared_[k] != '\\') return true;
    // All of the shared pieces: each subtree is glanced at from the piece after them.
    const bool whole = k == shared_.size();
    if (k == n && !whole) return false;  // the piece ends before the shared bytes do
    for (const Subtree& subtree : subtrees_) {
        const Glance seen =
            whole ? glance(text, subtree.pieces, sharedPieces_, k) : glance(text, subtree.pieces);
        if (seen != Glance::Outside) return false;
    }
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
