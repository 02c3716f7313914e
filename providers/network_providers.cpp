#include "network_providers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "exit_codes.h"
#include "orvcore/ascii.h"
#include "registry.h"
#include "report.h"

namespace {


constexpr std::string_view kControlPath = "System\\CurrentControlSet\\Control";
constexpr std::string_view kServicesPath = "System\\CurrentControlSet\\Services";
constexpr std::string_view kProviderFolder = "NetworkProvider";
constexpr std::string_view kOrderKeyName = "Order";
constexpr std::string_view kPathSeparator = "\\";
constexpr char kListSeparator = ',';
constexpr std::string_view kNameValue = "Name";
constexpr std::string_view kProviderPathValue = "ProviderPath";
constexpr std::string_view kLineStart = "  ";
constexpr std::string_view kNameDataSeparator = ": ";

// A key removed while it is listed can fail at every index and never report its end; after this
// many failures in a row the listing treats the key as ended.
constexpr std::uint32_t kFailedIndexLimit = 65536;

// Every buffer of one listing. They live on the stack of displayNetworkProviders and nothing of
// the listing comes from the heap.
struct ListingBuffers {
    // The path of the key about to be opened: the Order key's, then each provider key's. The
    // longest, a provider key with a 63-character service name, takes 113 characters.
    static constexpr std::size_t kKeyPathCapacity = 128;
    char keyPath[kKeyPathCapacity];
    // The name of the value last enumerated, of either key.
    static constexpr std::size_t kValueNameCapacity = 64;
    char valueName[kValueNameCapacity];
    // The Order value being split; nothing else writes to it while its items are handled.
    static constexpr std::size_t kListDataCapacity = 256;
    char listData[kListDataCapacity];
    // The item being collected from the list: 63 characters and the NUL.
    static constexpr std::size_t kServiceNameCapacity = 64;
    char serviceName[kServiceNameCapacity];
    // The data of the provider value last enumerated.
    static constexpr std::size_t kProviderDataCapacity = 256;
    char providerData[kProviderDataCapacity];
    // The line being shown: 255 characters and the NUL.
    static constexpr std::size_t kLineCapacity = 256;
    char line[kLineCapacity];
};

// A text built in a fixed buffer: whatever does not fit is cut, and the NUL always fits.
class BoundedText {
public:
    BoundedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
        buffer_[0] = '\0';
    }

    BoundedText& append(std::string_view text) {
        const std::size_t room = capacity_ - 1 - length_;
        const std::size_t taken = text.size() < room ? text.size() : room;
        std::memcpy(buffer_ + length_, text.data(), taken);
        length_ += taken;
        buffer_[length_] = '\0';
        return *this;
    }

    const char* c_str() const { return buffer_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// Owns one opened key and closes it once, also when an exception passes.
class OpenKey {
public:
    explicit OpenKey(HKEY key) : key_(key) {}
    ~OpenKey() { RegCloseKey(key_); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_;
};

// Opens `path` under the machine root for reading; false when it did not open.
bool openMachineKey(const char* path, HKEY* key) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key) == ERROR_SUCCESS;
}

// `data` up to its first NUL, but never beyond the `returned` bytes: a value stored without its
// NUL (or a binary one) must not show what an earlier value left in the buffer.
std::string_view textUpToNul(const char* data, std::size_t returned, std::size_t capacity) {
    const std::size_t usable = returned < capacity ? returned : capacity;
    const void* nul = std::memchr(data, '\0', usable);
    if (nul == nullptr) return std::string_view(data, usable);
    return std::string_view(data, static_cast<std::size_t>(static_cast<const char*>(nul) - data));
}

std::string_view storedName(const ListingBuffers& buffers) {
    return textUpToNul(buffers.valueName, ListingBuffers::kValueNameCapacity,
                       ListingBuffers::kValueNameCapacity);
}

// Enumerates the values of `key` from index 0 into the value-name buffer and `data`, and calls
// `onValue(dataSize)` for each value the registry gave. Returns when the key reports its end, or
// after kFailedIndexLimit failures in a row.
template <typename OnValue>
void forEachValue(HKEY key, ListingBuffers& buffers, char* data, std::size_t dataCapacity,
                  OnValue onValue) {
    std::uint32_t failedInARow = 0;
    for (std::uint32_t index = 0;; ++index) {
        DWORD nameSize = static_cast<DWORD>(ListingBuffers::kValueNameCapacity);
        DWORD dataSize = static_cast<DWORD>(dataCapacity);
        const LONG result = RegEnumValueA(key, index, buffers.valueName, &nameSize, nullptr,
                                          nullptr, reinterpret_cast<LPBYTE>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) return;
        if (result != ERROR_SUCCESS) {
            if (++failedInARow == kFailedIndexLimit) return;
            continue;
        }
        failedInARow = 0;
        onValue(static_cast<std::size_t>(dataSize));
    }
}

// Shows "  <name as stored>: <data>"; a line longer than its buffer is shown cut rather than not
// at all.
void showValueLine(ListingBuffers& buffers, std::size_t dataSize) {
    BoundedText(buffers.line, ListingBuffers::kLineCapacity)
        .append(kLineStart)
        .append(storedName(buffers))
        .append(kNameDataSeparator)
        .append(textUpToNul(buffers.providerData, dataSize, ListingBuffers::kProviderDataCapacity));
    showTextLine(buffers.line);
}

// Lists the provider of the service in the service-name buffer: its Name and ProviderPath lines
// and one empty line, or nothing at all when its key does not open.
void listProvider(ListingBuffers& buffers, std::string_view serviceName) {
    BoundedText(buffers.keyPath, ListingBuffers::kKeyPathCapacity)
        .append(kServicesPath)
        .append(kPathSeparator)
        .append(serviceName)
        .append(kPathSeparator)
        .append(kProviderFolder);
    HKEY opened = nullptr;
    if (!openMachineKey(buffers.keyPath, &opened)) return;
    const OpenKey providerKey(opened);

    forEachValue(providerKey.get(), buffers, buffers.providerData,
                 ListingBuffers::kProviderDataCapacity, [&](std::size_t dataSize) {
                     const std::string_view name = storedName(buffers);
                     if (equalsIgnoringAsciiCase(name, kNameValue)) showValueLine(buffers, dataSize);
                     if (equalsIgnoringAsciiCase(name, kProviderPathValue))
                         showValueLine(buffers, dataSize);
                 });
    writeLineEnd();
}

// Splits the Order value in the list-data buffer on commas and lists each item in turn. Empty
// items are handled like any other and nothing is trimmed: names are used exactly as stored.
void listProvidersOf(ListingBuffers& buffers, std::size_t dataSize) {
    const std::string_view list =
        textUpToNul(buffers.listData, dataSize, ListingBuffers::kListDataCapacity);
    std::size_t length = 0;
    bool tooLong = false;
    // The end of the list ends its last item, as a comma does.
    for (std::size_t at = 0; at <= list.size(); ++at) {
        if (at < list.size() && list[at] != kListSeparator) {
            if (length < ListingBuffers::kServiceNameCapacity - 1)
                buffers.serviceName[length++] = list[at];
            else
                tooLong = true;
            continue;
        }
        buffers.serviceName[length] = '\0';
        // An item longer than the buffer is passed over whole: a shortened name could open the
        // key of another provider.
        if (!tooLong) listProvider(buffers, std::string_view(buffers.serviceName, length));
        length = 0;
        tooLong = false;
    }
}

}  // namespace

int displayNetworkProviders() {
    ListingBuffers buffers;
    BoundedText(buffers.keyPath, ListingBuffers::kKeyPathCapacity)
        .append(kControlPath)
        .append(kPathSeparator)
        .append(kProviderFolder)
        .append(kPathSeparator)
        .append(kOrderKeyName);
    HKEY opened = nullptr;
    if (!openMachineKey(buffers.keyPath, &opened)) return kExitFailure;
    const OpenKey orderKey(opened);

    // The Order values' names and types play no part: every value is read as a list.
    forEachValue(orderKey.get(), buffers, buffers.listData, ListingBuffers::kListDataCapacity,
                 [&](std::size_t dataSize) { listProvidersOf(buffers, dataSize); });
    return kExitSuccess;
}
