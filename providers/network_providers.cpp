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

constexpr std::string_view kServicesPath = "System\\CurrentControlSet\\Services";
// The keys the listing opens under Services: the provider key of any service.
constexpr std::string_view kProviderKeys =
    "System\\CurrentControlSet\\Services\\*\\NetworkProvider";
// The key an empty item opens, where the registry reads the backslashes in a row as one.
constexpr std::string_view kEmptyItemKey = "System\\CurrentControlSet\\Services\\NetworkProvider";
constexpr std::string_view kOrderPath =
    "System\\CurrentControlSet\\Control\\NetworkProvider\\Order";
constexpr std::string_view kProviderFolder = "NetworkProvider";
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
// the listing comes from the heap. Each capacity counts characters as the registry counts them;
// a buffer holds registry::kMaxBytesPerCharacter bytes for each, as this build's text may need.
struct ListingBuffers {
    static constexpr std::size_t kBytes = registry::kMaxBytesPerCharacter;
    // The path of the key about to be opened: the Order key's, then each provider key's. The
    // longest, a provider key with a 63-character service name, takes 113 characters.
    static constexpr std::size_t kKeyPathCapacity = 128;
    char keyPath[kKeyPathCapacity * kBytes];
    // The name of the value last enumerated, of either key.
    static constexpr std::size_t kValueNameCapacity = 64;
    char valueName[kValueNameCapacity * kBytes];
    // The Order value being split; nothing else writes to it while its items are handled.
    static constexpr std::size_t kListDataCapacity = 256;
    char listData[kListDataCapacity * kBytes];
    // The item being collected from the list: 63 characters and the NUL.
    static constexpr std::size_t kServiceNameCapacity = 64;
    char serviceName[kServiceNameCapacity * kBytes];
    // The data of the provider value last enumerated.
    static constexpr std::size_t kProviderDataCapacity = 256;
    char providerData[kProviderDataCapacity * kBytes];
    // The line being shown: 255 characters and the NUL.
    static constexpr std::size_t kLineCapacity = 256;
    char line[kLineCapacity * kBytes];
    // The name size the last enumeration gave: bytes of valueName before its NUL.
    std::size_t valueNameSize = 0;
};

// A text built in a fixed buffer of `capacity` characters including the NUL: what does not fit
// is cut, always between two characters, and nothing is appended after a cut. The NUL always
// fits.
class BoundedText {
public:
    BoundedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
        buffer_[0] = '\0';
    }

    BoundedText& append(std::string_view text) {
        while (!full_ && !text.empty()) {
            const registry::Character c = registry::firstCharacter(text);
            if (counted_ + c.counted > capacity_ - 1) {
                full_ = true;
                break;
            }
            std::memcpy(buffer_ + length_, text.data(), c.bytes);
            length_ += c.bytes;
            counted_ += c.counted;
            text.remove_prefix(c.bytes);
        }
        buffer_[length_] = '\0';
        return *this;
    }

    const char* c_str() const { return buffer_; }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;   // bytes
    std::size_t counted_ = 0;  // characters
    bool full_ = false;
};

// `data` up to its first NUL, but never beyond the `returned` bytes: a value stored without its
// NUL (or a binary one) must not show what an earlier value left in the buffer.
std::string_view textUpToNul(const char* data, std::size_t returned, std::size_t bufferBytes) {
    const std::size_t usable = returned < bufferBytes ? returned : bufferBytes;
    const void* nul = std::memchr(data, '\0', usable);
    if (nul == nullptr) return std::string_view(data, usable);
    return std::string_view(data, static_cast<std::size_t>(static_cast<const char*>(nul) - data));
}

std::string_view storedName(const ListingBuffers& buffers) {
    return textUpToNul(buffers.valueName, buffers.valueNameSize, sizeof buffers.valueName);
}

// Enumerates the values of `key` from index 0 into the value-name buffer and `data`, and calls
// `onValue(dataSize)` for each value the registry gave. Returns when the key reports its end, or
// after kFailedIndexLimit failures in a row.
template <typename OnValue>
void forEachValue(const registry::Key& key, ListingBuffers& buffers, char* data,
                  std::size_t dataCapacity, OnValue onValue) {
    std::uint32_t failedInARow = 0;
    for (std::uint32_t index = 0;; ++index) {
        std::uint32_t nameSize = static_cast<std::uint32_t>(ListingBuffers::kValueNameCapacity);
        std::uint32_t dataSize = static_cast<std::uint32_t>(dataCapacity);
        const registry::EnumStatus status =
            registry::enumValue(key, index, buffers.valueName, nameSize, data, dataSize);
        if (status == registry::EnumStatus::NoMoreItems) return;
        if (status != registry::EnumStatus::Okay) {
            if (++failedInARow == kFailedIndexLimit) return;
            continue;
        }
        failedInARow = 0;
        buffers.valueNameSize = nameSize;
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
        .append(textUpToNul(buffers.providerData, dataSize, sizeof buffers.providerData));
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
    const registry::Key providerKey = registry::openMachineKey(buffers.keyPath);
    if (!providerKey) return;

    forEachValue(providerKey, buffers, buffers.providerData, ListingBuffers::kProviderDataCapacity,
                 [&](std::size_t dataSize) {
                     const std::string_view name = storedName(buffers);
                     if (orvcore::equalsIgnoringAsciiCase(name, kNameValue))
                         showValueLine(buffers, dataSize);
                     if (orvcore::equalsIgnoringAsciiCase(name, kProviderPathValue))
                         showValueLine(buffers, dataSize);
                 });
    writeLineEnd();
}

// Splits the Order value in the list-data buffer on commas and lists each item in turn. Empty
// items are handled like any other and nothing is trimmed: names are used exactly as stored.
void listProvidersOf(ListingBuffers& buffers, std::size_t dataSize) {
    const std::string_view list = textUpToNul(buffers.listData, dataSize, sizeof buffers.listData);
    std::size_t length = 0;   // bytes of the item so far
    std::size_t counted = 0;  // its characters
    bool tooLong = false;
    // The end of the list ends its last item, as a comma does.
    for (std::size_t at = 0; at <= list.size();) {
        if (at < list.size() && list[at] != kListSeparator) {
            const registry::Character c = registry::firstCharacter(list.substr(at));
            if (counted + c.counted <= ListingBuffers::kServiceNameCapacity - 1) {
                std::memcpy(buffers.serviceName + length, list.data() + at, c.bytes);
                length += c.bytes;
                counted += c.counted;
            } else {
                tooLong = true;
            }
            at += c.bytes;
            continue;
        }
        buffers.serviceName[length] = '\0';
        // An item longer than the buffer is passed over whole: a shortened name could open the
        // key of another provider.
        if (!tooLong) listProvider(buffers, std::string_view(buffers.serviceName, length));
        length = 0;
        counted = 0;
        tooLong = false;
        ++at;
    }
}

}  // namespace

int displayNetworkProviders() {
    // The listing opens the Order key, and the provider key of each service it names (of no
    // service for an empty item).
    registry::expectKeysUnder({kOrderPath, kProviderKeys, kEmptyItemKey});
    ListingBuffers buffers;
    BoundedText(buffers.keyPath, ListingBuffers::kKeyPathCapacity).append(kOrderPath);
    const registry::Key orderKey = registry::openMachineKey(buffers.keyPath);
    if (!orderKey) return kExitFailure;

    // The Order values' names and types play no part: every value is read as a list.
    forEachValue(orderKey, buffers, buffers.listData, ListingBuffers::kListDataCapacity,
                 [&](std::size_t dataSize) { listProvidersOf(buffers, dataSize); });
    return kExitSuccess;
}
