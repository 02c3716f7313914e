// The registry of the local machine on Linux: the machine hive that Wine keeps as the text file
// system.reg in its prefix, $WINEPREFIX or else ~/.wine (Wine's own rule, not a setting of this
// command). The file is read through once to find its keys while any key of it is open, and each
// key opened is read again from where it was found; it is never written, locked or created.
// Names and data are UTF-8; the limits count characters as Windows counts them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvshared/handles_posix.h"
#include "registry.h"
#include "registry_text.h"
#include "wine_hive.h"

namespace {

static_assert(winehive::kUtf8BytesPerUnit <= registry::kMaxBytesPerCharacter,
              "the listing's buffers must hold the hive's UTF-8");

constexpr const char* kHiveFile = "/system.reg";
constexpr const char* kDefaultPrefix = "/.wine";

// Where Wine keeps the machine hive, or nullopt when neither variable names a place. Wine refuses
// to start with a WINEPREFIX that is not an absolute path, so such a prefix holds no registry.
std::optional<std::string> hivePath() {
    if (const char* prefix = std::getenv("WINEPREFIX")) {
        if (prefix[0] != '/') return std::nullopt;
        return std::string(prefix) + kHiveFile;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    return std::string(home) + kDefaultPrefix + kHiveFile;
}

// The machine hive: the file, open, and the index of its keys. A key's bytes are read when it
// is opened, from where the index found it.
struct Hive {
    explicit Hive(const std::vector<std::string_view>& subtrees) : keys(subtrees) {}
    UniqueFd file;
    winehive::KeyIndex keys;
};

// The bytes [begin, end) of the file as they are now: fewer when it has become shorter.
std::string readSpan(int file, std::size_t begin, std::size_t end) {
    std::string bytes(end - begin, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(file, &bytes[got], bytes.size() - got, static_cast<off_t>(begin + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The machine hive, or nullptr when there is none that Wine would load. The file is read once,
// from its start, in pieces of one buffer, to at most the size it had when it was opened: the
// cost of a sequential read, with no copy of the file kept. A file cut short or rewritten while
// it is read, or later, gives other bytes, never a fault: at worst another listing or none.
// Wine itself saves a hive by writing a new file and renaming it over the old one, so that what
// it leaves is whole.
std::shared_ptr<const Hive> readHive(const std::vector<std::string_view>& subtrees) {
    const auto path = hivePath();
    if (!path) return nullptr;
    auto hive = std::make_shared<Hive>(subtrees);
    // Non-blocking, so that a FIFO or a device put in the file's place cannot stall the command;
    // only a regular file is read.
    hive->file.reset(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!hive->file) return nullptr;
    struct stat info {};
    // A hive of any size is read: the index keeps only the keys it may be asked for, so the
    // reading's memory does not grow with the file. Only a build whose offsets are narrower than
    // the file's (none of 64 bits) cannot count its bytes.
    if (::fstat(hive->file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<std::uintmax_t>(info.st_size) > std::numeric_limits<std::size_t>::max())
        return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);

    // Pieces that stay in the processor's cache while the index reads them: larger ones cost
    // more in copying than they save in calls.
    static constexpr std::size_t kPieceSize = 32 * 1024;
    const std::unique_ptr<char[]> piece(new char[kPieceSize]);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t want = size - done < kPieceSize ? size - done : kPieceSize;
        const ssize_t n = ::read(hive->file.get(), piece.get(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;  // cut short since it was opened
        const std::string_view bytes(piece.get(), static_cast<std::size_t>(n));
        if (done == 0 && !winehive::hasHeader(bytes)) return nullptr;
        hive->keys.add(bytes);
        done += bytes.size();
    }
    if (done == 0) return nullptr;
    hive->keys.finish();
    return hive;
}

// The hive that the keys open now were found in: while one is open, the others are looked up in
// the same reading of the file, so one listing reads it once.
std::weak_ptr<const Hive>& currentHive() {
    static std::weak_ptr<const Hive> hive;
    return hive;
}

// `path` as Wine's registry reads it: a run of backslashes parts two names as one backslash does,
// so an empty name between two of them is no name at all.
std::string joinedOnce(std::string_view path) {
    std::string joined;
    joined.reserve(path.size());
    for (const char c : path)
        if (c != '\\' || joined.empty() || joined.back() != '\\') joined += c;
    return joined;
}

// Where the caller said the keys it opens lie; empty: anywhere.
std::vector<std::string>& expectedSubtrees() {
    static std::vector<std::string> subtrees;
    return subtrees;
}

}  // namespace

namespace registry {

struct KeyState {
    KeyState(std::shared_ptr<const Hive> in, winehive::KeyIndex::Found found)
        : hive(std::move(in)), text(std::move(found.text)), values(text, found.values) {}

    std::shared_ptr<const Hive> hive;  // kept for the keys opened after this one
    const std::string text;            // the key's bytes; values reads them
    winehive::KeyValues values;
};

void KeyClose::operator()(KeyState* key) const noexcept { delete key; }

void expectKeysUnder(std::initializer_list<std::string_view> subtrees) {
    expectedSubtrees().assign(subtrees.begin(), subtrees.end());
}

Key openMachineKey(const char* given) {
    const std::string path = joinedOnce(given);
    std::shared_ptr<const Hive> hive = currentHive().lock();
    // A key that the hive being read does not index takes a reading of its own, of the subtrees
    // expected and of the key itself when it lies outside them (or when nothing is expected): a
    // reading never keeps every key of the hive.
    if (hive != nullptr && !hive->keys.covers(path)) hive = nullptr;
    if (hive == nullptr) {
        std::vector<std::string_view> subtrees(expectedSubtrees().begin(),
                                               expectedSubtrees().end());
        if (subtrees.empty() || !winehive::KeyIndex(subtrees).covers(path))
            subtrees.push_back(path);
        hive = readHive(subtrees);
        if (hive == nullptr) return Key();
        currentHive() = hive;
    }
    const int file = hive->file.get();
    auto found = hive->keys.find(
        path, [file](std::size_t begin, std::size_t end) { return readSpan(file, begin, end); });
    if (!found) return Key();
    return Key(new KeyState(std::move(hive), std::move(*found)));
}

EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    switch (winehive::enumValue(key->values, index, name, nameSize, data, dataSize)) {
        case winehive::EnumResult::Done:
            return EnumStatus::Okay;
        case winehive::EnumResult::MoreData:
            return EnumStatus::MoreData;
        case winehive::EnumResult::NoMoreItems:
            break;
    }
    return EnumStatus::NoMoreItems;
}

Character firstCharacter(std::string_view text) { return utf8Character(text); }

}  // namespace registry
