// The registry of the local machine on Linux: the machine hive that Wine keeps as the text file
// system.reg in its prefix, $WINEPREFIX or else ~/.wine (Wine's own rule, not a setting of this
// command). The file is read once while any key of it is open, and is never written, locked or
// created. Names and data are UTF-8; the limits count characters as Windows counts them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handles_posix.h"
#include "registry.h"
#include "registry_text.h"
#include "wine_hive.h"

namespace {

static_assert(winehive::kUtf8BytesPerUnit <= registry::kMaxBytesPerCharacter,
              "the listing's buffers must hold the hive's UTF-8");

constexpr const char* kHiveFile = "/system.reg";
constexpr const char* kDefaultPrefix = "/.wine";

// Real machine hives are a few megabytes; a file far larger than that is not one to read whole.
constexpr off_t kHiveSizeLimit = off_t{256} * 1024 * 1024;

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

// The hive as it was read, with the index of its keys, shared by every key open in it.
struct Hive {
    explicit Hive(std::string bytes) : text(std::move(bytes)), keys(text) {}

    const std::string text;
    const winehive::KeyIndex keys;
};

// The file's bytes, read into memory in one pass of at most the size it had when opened. A file
// cut short or rewritten while it is read gives fewer or other bytes, never a fault: its bytes
// are the command's own once read, whatever happens to the file afterwards. Wine itself saves a
// hive by writing a new file and renaming it over the old one, so what it leaves is whole.
std::optional<std::string> readHiveFile(const std::string& path) {
    // Non-blocking, so that a FIFO or a device put in the file's place cannot stall the command;
    // only a regular file is read.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kHiveSizeLimit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), &bytes[got], bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // cut short since it was opened
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The machine hive, or nullptr when there is none that Wine would load.
std::shared_ptr<const Hive> readHive() {
    const auto path = hivePath();
    if (!path) return nullptr;
    auto bytes = readHiveFile(*path);
    if (!bytes || !winehive::hasHeader(*bytes)) return nullptr;
    return std::make_shared<const Hive>(std::move(*bytes));
}

// The hive that the keys open now were found in: while one is open, the others are looked up in
// the same reading of the file, so one listing reads it once.
std::weak_ptr<const Hive>& currentHive() {
    static std::weak_ptr<const Hive> hive;
    return hive;
}

}  // namespace

namespace registry {

struct KeyState {
    KeyState(std::shared_ptr<const Hive> in, std::size_t start)
        : hive(std::move(in)), values(hive->text, start) {}

    std::shared_ptr<const Hive> hive;
    winehive::KeyValues values;
};

void KeyClose::operator()(KeyState* key) const noexcept { delete key; }

Key openMachineKey(const char* path) {
    std::shared_ptr<const Hive> hive = currentHive().lock();
    if (hive == nullptr) {
        hive = readHive();
        if (hive == nullptr) return Key();
        currentHive() = hive;
    }
    const auto start = hive->keys.find(path);
    if (!start) return Key();
    return Key(new KeyState(std::move(hive), *start));
}

EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    switch (winehive::enumValue(key->values, index, name, nameSize, data, dataSize)) {
        case winehive::EnumResult::Done: return EnumStatus::Okay;
        case winehive::EnumResult::MoreData: return EnumStatus::MoreData;
        case winehive::EnumResult::NoMoreItems: break;
    }
    return EnumStatus::NoMoreItems;
}

Character firstCharacter(std::string_view text) { return utf8Character(text); }

}  // namespace registry
