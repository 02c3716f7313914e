#include "registry_double.h"

#include <cstring>
#include <string_view>

#include "orvcore/ascii.h"

namespace registry_double {
namespace {

// The listing's buffer capacities: a call with other sizes means a buffer and its size disagree.
constexpr DWORD kNameCapacity = 64;
constexpr DWORD kDataCapacity = 256;

struct OpenKey {
    const Key* key;
    bool closed = false;
};

struct State {
    std::map<std::string, Key> keys;
    // Handles are numbers dressed as pointers and never reused, so a second close of a handle is
    // seen as such and never mistaken for a newer key.
    std::map<HKEY, OpenKey> handles;
    std::uintptr_t nextHandle = 0x1000;
    Journal journal;
};

State& state() {
    static State s;
    return s;
}

const Key* findKey(std::string_view path) {
    for (const auto& [keyPath, key] : state().keys)
        if (equalsIgnoringAsciiCase(keyPath, path)) return &key;
    return nullptr;
}

void misuse(const std::string& what) { state().journal.misuses.push_back(what); }

}  // namespace

Entry failing(LONG result) { return Entry{"", "", result}; }

void reset(std::map<std::string, Key> keys) {
    state() = State{};
    state().keys = std::move(keys);
}

Journal journal() {
    Journal j = state().journal;
    for (const auto& [handle, open] : state().handles)
        if (!open.closed) ++j.stillOpen;
    return j;
}

}  // namespace registry_double

using namespace registry_double;

LONG RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result) {
    if (root != HKEY_LOCAL_MACHINE) misuse("open under another root");
    if (options != 0) misuse("open with options");
    if (access != KEY_READ) misuse("open asking for more than reading");
    if (subKey == nullptr || result == nullptr) {
        misuse("open without a path or a place for the handle");
        return ERROR_INVALID_PARAMETER;
    }
    const Key* key = findKey(subKey);
    if (key == nullptr) {
        state().journal.missedPaths.emplace_back(subKey);
        return ERROR_FILE_NOT_FOUND;
    }
    state().journal.openedPaths.emplace_back(subKey);
    const HKEY handle = reinterpret_cast<HKEY>(state().nextHandle);
    state().nextHandle += 0x10;
    state().handles[handle] = OpenKey{key};
    *result = handle;
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                   LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    const auto open = state().handles.find(key);
    if (open == state().handles.end() || open->second.closed) {
        misuse("enumeration of a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    if (reserved != nullptr || type != nullptr) misuse("enumeration with reserved or type");
    if (valueName == nullptr || valueNameSize == nullptr || data == nullptr ||
        dataSize == nullptr) {
        misuse("enumeration without its buffers");
        return ERROR_INVALID_PARAMETER;
    }
    if (*valueNameSize != kNameCapacity || *dataSize != kDataCapacity)
        misuse("enumeration with sizes other than the buffers' capacities");

    const Key& k = *open->second.key;
    if (index >= k.entries.size()) return k.afterLast;
    const Entry& entry = k.entries[index];
    if (entry.failWith) return *entry.failWith;
    // As the registry does: a name that does not fit with its NUL, or data larger than the
    // buffer, gives ERROR_MORE_DATA and nothing is written.
    if (entry.name.size() >= *valueNameSize) return ERROR_MORE_DATA;
    if (entry.data.size() > *dataSize) {
        *dataSize = static_cast<DWORD>(entry.data.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(valueName, entry.name.c_str(), entry.name.size() + 1);
    *valueNameSize = static_cast<DWORD>(entry.name.size());
    std::memcpy(data, entry.data.data(), entry.data.size());
    *dataSize = static_cast<DWORD>(entry.data.size());
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    const auto open = state().handles.find(key);
    if (open == state().handles.end() || open->second.closed) {
        misuse("close of a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    open->second.closed = true;
    ++state().journal.closes;
    return ERROR_SUCCESS;
}
