// The registry of the local machine on Linux: the machine hive that Wine keeps as the text file
// system.reg in its prefix, $WINEPREFIX or else ~/.wine (Wine's own rule, not a setting of this
// command). The file is mapped once while any key of it is open, and is never written, locked or
// created.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry.h"
#include "wine_hive.h"

namespace {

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// A hive file mapped whole, read-only, and unmapped with its last user. Mapping lets the pages
// Wine's last save left in the page cache be read in place, at a fraction of the cost of copying
// them. Wine saves a hive by writing a new file and renaming it over the old one, so the mapped
// file is not cut short under a running listing.
class HiveText {
public:
    HiveText(void* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    ~HiveText() { ::munmap(bytes_, size_); }
    HiveText(const HiveText&) = delete;
    HiveText& operator=(const HiveText&) = delete;

    std::string_view view() const { return std::string_view(static_cast<const char*>(bytes_), size_); }

private:
    void* bytes_;
    std::size_t size_;
};

// The hive file, mapped, or nullptr when there is none that Wine would load.
std::shared_ptr<const HiveText> mapHive() {
    const auto path = hivePath();
    if (!path) return nullptr;
    // Non-blocking, so that a FIFO or a device put in the file's place cannot stall the command;
    // only a regular file is read.
    const FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return nullptr;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kHiveSizeLimit)
        return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (bytes == MAP_FAILED) return nullptr;
    auto text = std::make_shared<const HiveText>(bytes, size);
    if (!winehive::hasHeader(text->view())) return nullptr;
    return text;
}

}  // namespace

// What a key handle points at: the hive it was found in and the state of its enumeration.
struct RegistryKey {
    RegistryKey(std::shared_ptr<const HiveText> text, std::size_t start)
        : hive(std::move(text)), values(hive->view(), start) {}

    std::shared_ptr<const HiveText> hive;
    winehive::KeyValues values;
};

namespace {

// Every key handed out and not yet closed. Handles are checked against it, so a stale or foreign
// handle gets an error instead of being followed.
std::vector<std::unique_ptr<RegistryKey>>& openKeys() {
    static std::vector<std::unique_ptr<RegistryKey>> keys;
    return keys;
}

RegistryKey* findOpenKey(HKEY key) {
    for (const auto& open : openKeys())
        if (open.get() == key) return open.get();
    return nullptr;
}

}  // namespace

LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD /*options*/, REGSAM /*access*/, HKEY* result) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (root != HKEY_LOCAL_MACHINE) return ERROR_INVALID_HANDLE;

    // While a key is open its hive stays read, so one listing reads the file once.
    std::shared_ptr<const HiveText> hive =
        openKeys().empty() ? mapHive() : openKeys().front()->hive;
    if (hive == nullptr) return ERROR_FILE_NOT_FOUND;
    const auto start = winehive::findKey(hive->view(), subKey != nullptr ? subKey : "");
    if (!start) return ERROR_FILE_NOT_FOUND;

    openKeys().push_back(std::make_unique<RegistryKey>(std::move(hive), *start));
    *result = openKeys().back().get();
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                   LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    RegistryKey* open = findOpenKey(key);
    if (open == nullptr) return ERROR_INVALID_HANDLE;
    if (reserved != nullptr) return ERROR_INVALID_PARAMETER;
    switch (winehive::enumValue(open->values, index, valueName, valueNameSize, type, data,
                                dataSize)) {
        case winehive::EnumResult::Done: return ERROR_SUCCESS;
        case winehive::EnumResult::MoreData: return ERROR_MORE_DATA;
        case winehive::EnumResult::NoMoreItems: return ERROR_NO_MORE_ITEMS;
        case winehive::EnumResult::InvalidParameter: break;
    }
    return ERROR_INVALID_PARAMETER;
}

LONG RegCloseKey(HKEY key) {
    auto& keys = openKeys();
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [key](const auto& open) { return open.get() == key; });
    if (found == keys.end()) return ERROR_INVALID_HANDLE;
    keys.erase(found);
    return ERROR_SUCCESS;
}
