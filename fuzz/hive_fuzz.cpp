// The Wine-hive reader over any bytes: it never reads outside the buffer, never leaks, always
// moves forward, and what it gives stays within what it was asked for.
//
// Input: the first line is a key path to look for; the rest is the hive.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvshared/utf8.h"
#include "wine_hive.h"

namespace {

// The listing's own capacities, with which it enumerates.
constexpr std::uint32_t kNameCapacity = 64;
constexpr std::uint32_t kDataCapacity = 256;
// More values than a key of any real hive has; an enumeration past this is not ending.
constexpr std::uint32_t kIndexLimit = 1u << 20;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "hive fuzzing: %s\n", what);
    std::abort();
}

// Reads every value of the hive, key after key, as a caller walking the file would.
void walkWholeHive(std::string_view hive) {
    std::size_t pos = 0;
    while (pos < hive.size()) {
        const std::size_t before = pos;
        winehive::Value value;
        if (winehive::nextValue(hive, pos, value)) {
            if (pos <= before || pos > hive.size()) fault("a value that does not move forward");
            continue;
        }
        if (pos < before || pos > hive.size()) fault("the end of a key outside the hive");
        // At a key line: step over it to the next key's values.
        const std::size_t lineEnd = hive.find('\n', pos);
        if (lineEnd == std::string_view::npos) break;
        pos = lineEnd + 1;
    }
}

// Enumerates the key at `start` as the listing does, into buffers of exactly their capacity.
void enumerateKey(std::string_view hive, std::size_t start) {
    if (start > hive.size()) fault("a key that starts outside the hive");
    winehive::KeyValues values(hive, start);
    // Heap blocks of exactly the bytes the buffers have, so that a write past one is caught.
    constexpr std::size_t kNameBytes = kNameCapacity * winehive::kUtf8BytesPerUnit;
    constexpr std::size_t kDataBytes = kDataCapacity * winehive::kUtf8BytesPerUnit;
    const auto name = std::make_unique<char[]>(kNameBytes);
    const auto data = std::make_unique<char[]>(kDataBytes);
    std::uint32_t index = 0;
    for (;; ++index) {
        if (index == kIndexLimit) fault("an enumeration that does not end");
        std::uint32_t nameSize = kNameCapacity;
        std::uint32_t dataSize = kDataCapacity;
        const auto result =
            winehive::enumValue(values, index, name.get(), nameSize, data.get(), dataSize);
        if (result == winehive::EnumResult::NoMoreItems) break;
        if (result == winehive::EnumResult::Done) {
            // A name may hold a NUL of its own (the file can escape one), so only its end is
            // checked.
            if (nameSize >= kNameBytes || name[nameSize] != '\0')
                fault("a value name that does not fit its buffer with its NUL");
            if (dataSize > kDataBytes) fault("more data than the buffer holds");
            const winehive::Value* value = values.at(index);
            if (value->nameCount >= kNameCapacity || value->dataCount > kDataCapacity)
                fault("a value given that is over the limits");
            if (value->name.size() > value->nameCount * winehive::kUtf8BytesPerUnit ||
                value->data.size() > value->dataCount * winehive::kUtf8BytesPerUnit)
                fault("more bytes than three for each character counted");
        }
    }
    // Asking again, out of order, gives the same answers as in order.
    for (const std::uint32_t again : {index / 2, std::uint32_t{0}, index}) {
        const winehive::Value* first = values.at(again);
        const std::string kept = first != nullptr ? first->name + '\x01' + first->data : "";
        values.at(again == 0 ? 1 : 0);
        const winehive::Value* second = values.at(again);
        const std::string now = second != nullptr ? second->name + '\x01' + second->data : "";
        if (kept != now) fault("a value that changes when it is read again");
    }
}

// Paths that the hive's own key lines spell plainly (pieces joined by doubled backslashes, no
// other escape), as find() takes them, so that an index of some subtrees is checked against keys
// the hive holds, not only against the path the input names. At most `most` of them.
std::vector<std::string> keyLinePaths(std::string_view hive, std::size_t most) {
    std::vector<std::string> paths;
    for (std::size_t at = 0; at < hive.size() && paths.size() < most;) {
        std::size_t end = hive.find('\n', at);
        if (end == std::string_view::npos) end = hive.size();
        std::string_view line = hive.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() != '[') continue;
        const std::size_t close = line.find(']');
        if (close == std::string_view::npos) continue;
        std::string path;
        bool plain = true;
        for (std::size_t k = 1; k < close && plain; ++k) {
            if (line[k] != '\\') {
                path += line[k];
            } else if (k + 1 < close && line[k + 1] == '\\') {
                path += '\\';
                ++k;
            } else {
                plain = false;
            }
        }
        if (plain) paths.push_back(std::move(path));
    }
    return paths;
}

// The same key, or none, from both indexes.
bool sameKey(const std::optional<winehive::KeyIndex::Found>& a,
             const std::optional<winehive::KeyIndex::Found>& b) {
    return a.has_value() == b.has_value() && (!a || (a->text == b->text && a->values == b->values));
}

// An index of `subtrees`, made from the hive in pieces of `pieceSize`, finds each of `paths` that
// they cover as `every` (the index of every key) finds it, and none that they do not cover.
void checkSubtreeIndex(std::string_view hive, std::size_t pieceSize,
                       const std::vector<std::string_view>& subtrees,
                       const winehive::KeyIndex& every,
                       const std::vector<std::string_view>& paths) {
    winehive::KeyIndex some(subtrees);
    for (std::size_t at = 0; at < hive.size(); at += pieceSize)
        some.add(hive.substr(at, pieceSize));
    some.finish();
    const auto read = winehive::KeyIndex::inMemory(hive);
    for (const std::string_view path : paths) {
        const auto found = some.find(path, read);
        if (!some.covers(path)) {
            if (found) fault("a key found outside the subtrees of the index");
        } else if (!sameKey(found, every.find(path, read))) {
            fault("a key under the subtrees found otherwise than by the index of every key");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view path =
        lineEnd == std::string_view::npos ? input.substr(0, 0) : input.substr(0, lineEnd);
    const std::string_view rest =
        lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);

    // A heap block of exactly the hive's size, so that a read one byte past it is caught.
    const std::size_t hiveSize = rest.size();
    const auto bytes = std::make_unique<char[]>(hiveSize == 0 ? 1 : hiveSize);
    if (hiveSize != 0) std::memcpy(bytes.get(), rest.data(), hiveSize);
    const std::string_view hive(bytes.get(), hiveSize);

    winehive::hasHeader(hive);
    walkWholeHive(hive);
    const winehive::KeyIndex keys(hive);
    if (const auto found = keys.find(path, winehive::KeyIndex::inMemory(hive))) {
        if (found->values > found->text.size()) fault("a key whose values start outside it");
        // A copy of exactly the key's bytes, so that reading past them is caught.
        const auto text = std::make_unique<char[]>(found->text.empty() ? 1 : found->text.size());
        std::memcpy(text.get(), found->text.data(), found->text.size());
        enumerateKey(std::string_view(text.get(), found->text.size()), found->values);
    }
    // The hive given in pieces, as the command reads it, gives the same key.
    winehive::KeyIndex pieces;
    const std::size_t pieceSize = size % 13 + 1;
    for (std::size_t at = 0; at < hive.size(); at += pieceSize)
        pieces.add(hive.substr(at, pieceSize));
    pieces.finish();
    const auto again = pieces.find(path, winehive::KeyIndex::inMemory(hive));
    const auto first = keys.find(path, winehive::KeyIndex::inMemory(hive));
    if (!sameKey(again, first)) fault("a key found otherwise when the hive comes in pieces");
    // An index of some subtrees only finds each path they cover as the index of every key does,
    // and no other: of the path's first piece, its first two pieces, the path with its second
    // piece standing for any one ("*"), and the keys the listing opens. The listing's subtrees
    // are checked against the paths of the hive's plain key lines too, and against each of those
    // with the input's path in place of its fourth piece (where a provider key has the service's
    // name).
    const std::size_t firstPiece = path.find('\\');
    const std::size_t secondPiece =
        firstPiece == std::string_view::npos ? firstPiece : path.find('\\', firstPiece + 1);
    const std::string anySecond =
        firstPiece == std::string_view::npos
            ? std::string(winehive::kAnyPiece)
            : std::string(path.substr(0, firstPiece + 1)) + std::string(winehive::kAnyPiece) +
                  std::string(secondPiece == std::string_view::npos ? std::string_view()
                                                                    : path.substr(secondPiece));
    const std::string_view onePiece = path.substr(0, firstPiece);
    const std::string_view twoPieces = path.substr(0, secondPiece);
    const std::string_view services = "System\\CurrentControlSet\\Services";
    const std::string_view providers = "System\\CurrentControlSet\\Services\\*\\NetworkProvider";
    const std::string_view order = "System\\CurrentControlSet\\Control\\NetworkProvider\\Order";
    const std::vector<std::vector<std::string_view>> subtreeSets = {{onePiece, twoPieces, services},
                                                                    {twoPieces, services},
                                                                    {services},
                                                                    {anySecond, providers, order},
                                                                    {providers, order}};
    for (const auto& subtrees : subtreeSets)
        checkSubtreeIndex(hive, pieceSize, subtrees, keys, {path});
    std::vector<std::string> lines = keyLinePaths(hive, 32);
    const std::size_t plainLines = lines.size();
    for (std::size_t i = 0; i < plainLines; ++i) {
        // "System\CurrentControlSet\Services\NAME\..." with the input's path as NAME.
        const std::string line = lines[i];
        std::size_t cut = 0;  // the backslash before the fourth piece
        int separators = 0;
        for (std::size_t k = 0; k < line.size() && separators < 3; ++k)
            if (line[k] == '\\') cut = k, ++separators;
        if (separators < 3) continue;
        const std::size_t next = line.find('\\', cut + 1);
        lines.push_back(line.substr(0, cut + 1) + std::string(path) +
                        (next == std::string::npos ? std::string() : line.substr(next)));
    }
    const std::vector<std::string_view> linePaths(lines.begin(), lines.end());
    checkSubtreeIndex(hive, pieceSize, {services}, keys, linePaths);
    checkSubtreeIndex(hive, pieceSize, {providers, order}, keys, linePaths);
    if (!utf8::isValid(winehive::utf16ToUtf8(hive))) fault("UTF-16 that gives invalid UTF-8");
    return 0;
}
