// The registry of the local machine on Windows: advapi32's narrow calls, which give names and
// data in the ANSI code page and count their limits in its bytes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <utility>

#include "platform/handles_win32.h"
#include "registry.h"
#include "registry_text.h"

namespace registry {

struct KeyState {
    UniqueHkey key;
};

void KeyClose::operator()(KeyState* key) const noexcept { delete key; }

Key openMachineKey(const char* path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return Key();
    UniqueHkey owned(opened);
    return Key(new KeyState{std::move(owned)});
}

EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    DWORD nameChars = nameSize;
    DWORD dataBytes = dataSize;
    const LONG result = RegEnumValueA(key->key.get(), index, name, &nameChars, nullptr, nullptr,
                                      reinterpret_cast<LPBYTE>(data), &dataBytes);
    switch (result) {
        case ERROR_SUCCESS:
            nameSize = nameChars;
            dataSize = dataBytes;
            return EnumStatus::Okay;
        case ERROR_NO_MORE_ITEMS:
            return EnumStatus::NoMoreItems;
        case ERROR_MORE_DATA:
            return EnumStatus::MoreData;
        default:
            return EnumStatus::OtherError;
    }
}

// The registry of Windows finds each key by itself: there is nothing to prepare.
void expectKeysUnder(std::initializer_list<std::string_view> /*subtrees*/) {}

Character firstCharacter(std::string_view text) { return singleByteCharacter(text); }

}  // namespace registry
