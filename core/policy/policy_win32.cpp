// Windows policy: the machine's policy key, which only administrators (or Group Policy) can write.
//
//   HKEY_LOCAL_MACHINE\Software\Policies\Orvane\Security\Functions
//     "4301" = REG_DWORD 0      turns function 4301 off
//
// No key or no value: the function is on. A key that is there but cannot be read, and a value
// that is not a REG_DWORD (a REG_SZ "0", a REG_QWORD, a REG_BINARY), turn everything off, as an
// unreadable or malformed policy file does on Linux: a fault must not switch a function back on.
#include <windows.h>

#include <cstring>
#include <string>

#include "orvshared/handles_win32.h"
#include "policy/policy.h"

namespace {

constexpr const char* kFunctionsKey = "Software\\Policies\\Orvane\\Security\\Functions";

}  // namespace

bool policyAllows(int number) {
    HKEY opened = nullptr;
    const LONG openResult =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFunctionsKey, 0, KEY_QUERY_VALUE, &opened);
    if (openResult == ERROR_FILE_NOT_FOUND) return true;
    if (openResult != ERROR_SUCCESS) return false;
    const UniqueHkey key(opened);

    const std::string name = std::to_string(number);
    DWORD type = REG_NONE;
    // Room for more than a DWORD, so that a longer value is seen as one and refused.
    BYTE data[8] = {};
    DWORD size = sizeof data;
    const LONG queryResult = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, data, &size);
    if (queryResult == ERROR_FILE_NOT_FOUND) return true;
    if (queryResult != ERROR_SUCCESS) return false;
    if (type != REG_DWORD || size != sizeof(DWORD)) return false;
    DWORD value = 0;
    std::memcpy(&value, data, sizeof value);
    return value != 0;
}
