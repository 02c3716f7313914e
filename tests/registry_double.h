// An in-memory machine registry for tests: defines RegOpenKeyExA, RegEnumValueA and RegCloseKey
// over a table of keys that the test sets, with the results Windows gives, and records every open
// and close so that a test can check that each opened key was closed exactly once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registry.h"

namespace registry_double {

// One entry of a key's enumeration: a value, or an index that fails with `failWith`.
struct Entry {
    std::string name;
    std::string data;  // the bytes returned, exactly: no NUL is added
    std::optional<LONG> failWith;
};

// A failing index, as a key being removed gives.
Entry failing(LONG result);

struct Key {
    std::vector<Entry> entries;
    // What every index past the entries gives: 259 for a key that ends, anything else for one
    // that never does.
    LONG afterLast = ERROR_NO_MORE_ITEMS;
};

// Replaces the registry with `keys` (paths under the machine root; looked up without regard to
// ASCII case, as the registry does) and forgets every earlier call.
void reset(std::map<std::string, Key> keys);

struct Journal {
    std::vector<std::string> openedPaths;  // in order, each path that opened
    std::vector<std::string> missedPaths;  // in order, each path that did not
    int closes = 0;
    int stillOpen = 0;
    // Calls the listing must never make: a wrong root, access or option, a type or reserved
    // argument, sizes other than the buffers' capacities, a handle that is not open.
    std::vector<std::string> misuses;
};

// What the calls since the last reset did.
Journal journal();

}  // namespace registry_double
