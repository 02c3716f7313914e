// Reading a Wine registry file ("WINE REGISTRY Version 2") from bytes in memory: the index of its
// keys from the whole file as it is read, and the values of one key from that key's bytes.
// Nothing here touches the file system; damaged or hostile bytes never make these functions read
// past their end, and what cannot be parsed is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winehive {

// Registry value types, numbered as the registry numbers them.
constexpr std::uint32_t kString = 1;
constexpr std::uint32_t kExpandString = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;
constexpr std::uint32_t kMultiString = 7;

// True when `hive` begins with the header line Wine writes first and requires when it loads.
bool hasHeader(std::string_view hive);

// A piece of a subtree's path that stands for any one piece, whatever its name.
constexpr std::string_view kAnyPiece = "*";

// One piece of a subtree's path, between backslashes.
struct PathPiece {
    std::u16string units;  // folded as key names are compared
    std::string plain;     // the same units as bytes, when all of them are ASCII
    bool any = false;      // kAnyPiece
};

// Where every key of a hive stands, found in one pass over its bytes as they are read, so that
// looking up a key costs the length of its path and the bytes of that key, not the size of the
// hive. The index keeps a hash and two offsets for each key, and none of the hive's text.
class KeyIndex {
public:
    KeyIndex() = default;
    // The index of a hive held whole.
    explicit KeyIndex(std::string_view hive);
    // An index of only the keys at or under `subtrees` (paths as find() takes them, compared as
    // it compares them, where a piece kAnyPiece stands for any one piece); with none, of every
    // key. Only the keys kept cost more than a glance at
    // their key line while the index is made, and only they take memory.
    explicit KeyIndex(const std::vector<std::string_view>& subtrees);

    // Whether the key at `path` would be kept: whether find() can find it.
    bool covers(std::string_view path) const;

    // The hive's bytes, from its start, in pieces of any size, then finish() after the last; the
    // index is looked up only once it is finished, and does not change after that.
    void add(std::string_view piece);
    void finish();

    // The bytes [begin, end) of the hive as they are now: fewer when it has become shorter.
    using Read = std::function<std::string(std::size_t begin, std::size_t end)>;
    // Read for a hive held whole.
    static Read inMemory(std::string_view hive);

    // A key found: its bytes from just after its key line's '[' to the end of the next key line,
    // and the offset in them of its first value line.
    struct Found {
        std::string text;
        std::size_t values = 0;
    };

    // The first key whose path equals `path` (UTF-8, pieces joined by single backslashes), read
    // with `read`; nullopt when there is none. Paths are compared as Wine's registry compares
    // key names: as UTF-16, unit by unit, each folded by foldKeyUnit (wine_hive_case.h).
    std::optional<Found> find(std::string_view path, const Read& read) const;

    // The key lines read while the index was made: each line of the hive that opens a key, once.
    // A lookup reads again, through its Read, only the key it finds (and, rarely, one whose path
    // shares its hash).
    std::size_t keyLinesRead() const { return keyLinesRead_; }

private:
    struct Key {
        std::uint64_t hash;  // of the path as compared: decoded and folded
        std::size_t begin;   // just after the key line's '['
        std::size_t end;     // the end of the next key line, or of the hive
    };
    void endKeyLine(std::string_view line, std::size_t end);
    bool kept(std::string_view line) const;
    bool plainlyOutside(std::string_view text) const;
    bool blanksToEnd(std::string_view piece, std::size_t from) const;

    struct Subtree {
        std::vector<PathPiece> pieces;
        bool plain = true;  // every piece is ASCII: key lines can be judged by their bytes
    };
    std::vector<Subtree> subtrees_;  // none: every key
    bool allPlain_ = true;           // every subtree is plain
    std::string shared_;             // the bytes that every plain spelling begins with
    std::string sharedCase_;         // 0x20 where shared_ has a letter (wine_hive_index.cpp)
    std::size_t sharedPieces_ = 0;   // the pieces that shared_ spells
    std::vector<Key> keys_;  // in the order of the file; once finished, by hash (then by begin)
    std::size_t read_ = 0;   // bytes added so far
    bool blanksSinceLineStart_ = true;  // nothing but blanks since the last line start
    bool inKeyLine_ = false;
    std::size_t keyLineBegin_ = 0;  // of the key line being read: just after its '['
    std::string keyLine_;           // its bytes so far
    bool keyOpen_ = false;          // the last key pushed still waits for its end
    std::size_t keyLinesRead_ = 0;
};

// One value as the registry's narrow-text interface gives it.
struct Value {
    std::string name;  // UTF-8; empty for the default value ("@")
    std::uint32_t type = 0;
    // The data bytes. String types (1, 2, 7) are converted from UTF-16 to UTF-8, and the quoted
    // forms end with the NUL the registry stores with them; other types are the bytes as stored
    // (a dword is four bytes, least significant first).
    std::string data;
    // The lengths that the registry's limits count: the UTF-16 units of the name and of string
    // data (with its NUL), the bytes of other data. Windows counts the same in a single-byte
    // code page, where each unit becomes one byte. Each byte count is at most three times its
    // count (kUtf8BytesPerUnit).
    std::size_t nameCount = 0;
    std::size_t dataCount = 0;
};

// The most bytes of UTF-8 that one UTF-16 unit becomes; a pair of units takes four.
constexpr std::size_t kUtf8BytesPerUnit = 3;

// Reads the value at or after `pos` within one key's values, passing over comments, options and
// lines that do not parse. Returns false at the next key line or the end of `hive` (and leaves
// `pos` there); otherwise fills `value` and moves `pos` past the value's last line.
bool nextValue(std::string_view hive, std::size_t& pos, Value& value);

// UTF-16 code units, least significant byte first, as UTF-8. A lone surrogate becomes U+FFFD; an
// odd last byte is dropped.
std::string utf16ToUtf8(std::string_view bytes);

// The values of one key, by index in file order. Reading the indexes one after another costs one
// pass over the key, however many values it holds.
class KeyValues {
public:
    // `hive` must outlive this object; `start` is where the key's values begin (for a key
    // found, its text and values).
    KeyValues(std::string_view hive, std::size_t start);

    // The value at `index`, or nullptr when the key has no more values. The pointer is valid until
    // the next call.
    const Value* at(std::uint32_t index);

private:
    std::string_view hive_;
    std::size_t start_;
    std::size_t cursor_;  // just before the value numbered cursorIndex_
    std::uint32_t cursorIndex_ = 0;
    std::optional<std::uint32_t> lastIndex_;  // the index of last_, when it holds one
    Value last_;
};

enum class EnumResult { Done, MoreData, NoMoreItems };

// Value `index` of `values` into the caller's buffers, as the registry's narrow-text enumeration
// does, with its limits counted as Value::nameCount and dataCount count them. `nameSize` in: the
// name's capacity including the NUL; out: the name's length in bytes. `dataSize` in: the data's
// capacity; out: the bytes written. A name that does not fit with its NUL, or data over its
// capacity, gives MoreData and writes no buffer. Each buffer holds kUtf8BytesPerUnit bytes for
// each unit of its capacity.
EnumResult enumValue(KeyValues& values, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize);

}  // namespace winehive
