// The machine registry as the provider listing reads it: open a key of the local machine for
// reading, enumerate its values one at a time into the caller's buffers, close the key. Each
// platform has one backend, chosen by the build: advapi32 on Windows, the Wine prefix's machine
// hive (system.reg) on Linux. The unit tests link an in-memory registry in their place.
//
// Names and text data are UTF-8 on both platforms, converted from the registry's UTF-16, so that
// every name the registry holds can be opened and shown. The registry counts its limits in
// characters of its own (UTF-16 units), and a character it counts as one may take up to
// kMaxBytesPerCharacter bytes here. Capacities are given in those characters; every buffer holds
// kMaxBytesPerCharacter bytes for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace registry {

// UTF-8 takes up to three bytes for what the registry counts as one character; a character
// beyond U+FFFF takes four and counts two, as it takes two units of the registry's UTF-16.
constexpr std::size_t kMaxBytesPerCharacter = 3;

// An open key, closed by its owner. Empty when the key did not open.
struct KeyState;
struct KeyClose {
    void operator()(KeyState* key) const noexcept;
};
using Key = std::unique_ptr<KeyState, KeyClose>;

// Says where the keys opened from now on lie: at or under these paths (as openMachineKey takes
// them, where a piece "*" stands for any one piece, whatever its name). A backend that reads the
// whole registry to find a key may then keep only those keys; a key opened elsewhere is still
// found, at the cost of another read. Until this is called, and after it is called with no path,
// keys may lie anywhere.
void expectKeysUnder(std::initializer_list<std::string_view> subtrees);

// Opens the key at `path` (relative to the local machine's root, pieces joined by backslashes)
// for reading. Empty when it did not open, whatever the reason: it is missing, or reading it is
// refused.
Key openMachineKey(const char* path);

enum class EnumStatus {
    Okay,         // the value's name and data are in the buffers
    NoMoreItems,  // there is no value at this index: the enumeration of the key is over
    MoreData,     // the name does not fit with its NUL, or the data does not fit: nothing to use
    OtherError,   // this index gives nothing, for another reason (the key is being removed)
};

// Value `index` of `key` (open). `nameSize` in: the name buffer's capacity in characters,
// including the NUL; out, on Okay: the name's length in bytes, the NUL after it. `dataSize` in:
// the data buffer's capacity in characters; out, on Okay: the bytes of data written. On anything
// but Okay the buffers hold nothing to use.
EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize);

// One character of this build's narrow text, as the registry counts it against its limits.
struct Character {
    std::size_t bytes;    // at least 1: the bytes it takes here
    std::size_t counted;  // at least 1, and bytes <= counted * kMaxBytesPerCharacter
};

// The character at the start of `text`, which must not be empty. No byte of an ASCII character
// is ever part of a longer one.
Character firstCharacter(std::string_view text);

}  // namespace registry
