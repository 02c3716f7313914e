// The registry of the local machine on Windows: advapi32's wide calls, with names and text data
// converted to and from UTF-8, so that a name the ANSI code page cannot spell opens and is shown.
// The limits count UTF-16 units, as the registry counts a name's characters and as the Linux
// build counts the same names in a Wine hive. Data of a type that is not text is given as its
// bytes as stored, read in the code page (as the narrow calls give it), and counts its bytes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "orvshared/handles_win32.h"
#include "registry.h"
#include "registry_text.h"

namespace registry {

namespace {

bool isText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// `units` UTF-16 units as UTF-8 into `out`, which holds kMaxBytesPerCharacter bytes for each;
// the bytes written. A unit that is half of no pair becomes U+FFFD, as in the Linux build.
std::size_t toUtf8(const wchar_t* units, std::size_t count, char* out) {
    if (count == 0) return 0;
    const int capacity = static_cast<int>(count * kMaxBytesPerCharacter);
    const int written = WideCharToMultiByte(CP_UTF8, 0, units, static_cast<int>(count), out,
                                            capacity, nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace

struct KeyState {
    UniqueHkey key;
};

void KeyClose::operator()(KeyState* key) const noexcept { delete key; }

Key openMachineKey(const char* path) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (size <= 0) return Key();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path, -1, &wide[0], size);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return Key();
    UniqueHkey owned(opened);
    return Key(new KeyState{std::move(owned)});
}

EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    // The registry counts the name in UTF-16 units and the data in bytes: text data of dataSize
    // characters takes two bytes for each.
    std::vector<wchar_t> wideName(nameSize);
    std::vector<BYTE> bytes(static_cast<std::size_t>(dataSize) * sizeof(wchar_t));
    DWORD nameUnits = nameSize;
    DWORD type = REG_NONE;
    DWORD dataBytes = static_cast<DWORD>(bytes.size());
    const LONG result = RegEnumValueW(key->key.get(), index, wideName.data(), &nameUnits, nullptr,
                                      &type, bytes.data(), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) return EnumStatus::NoMoreItems;
    if (result == ERROR_MORE_DATA) return EnumStatus::MoreData;
    if (result != ERROR_SUCCESS) return EnumStatus::OtherError;
    // Other data than text fits in dataSize bytes, or not at all, as with the narrow calls.
    if (!isText(type) && dataBytes > dataSize) return EnumStatus::MoreData;

    nameSize = static_cast<std::uint32_t>(toUtf8(wideName.data(), nameUnits, name));
    name[nameSize] = '\0';
    if (isText(type)) {
        // An odd last byte is half of no unit and is dropped.
        std::vector<wchar_t> units(dataBytes / sizeof(wchar_t));
        if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * sizeof(wchar_t));
        dataSize = static_cast<std::uint32_t>(toUtf8(units.data(), units.size(), data));
        return EnumStatus::Okay;
    }
    std::vector<wchar_t> read(dataBytes);
    const int count =
        dataBytes == 0 ? 0
                       : MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<int>(dataBytes), read.data(),
                                             static_cast<int>(read.size()));
    dataSize = static_cast<std::uint32_t>(
        toUtf8(read.data(), count > 0 ? static_cast<std::size_t>(count) : 0, data));
    return EnumStatus::Okay;
}

// The registry of Windows finds each key by itself: there is nothing to prepare.
void expectKeysUnder(std::initializer_list<std::string_view> /*subtrees*/) {}

Character firstCharacter(std::string_view text) { return utf8Character(text); }

}  // namespace registry
