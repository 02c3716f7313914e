// An in-memory machine registry for tests: the registry interface over a table of keys that the
// test sets, with the results the registry gives, and a journal of every open and close so that a
// test can check that each opened key was closed exactly once.
#pragma once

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
    std::optional<registry::EnumStatus> failWith;
};

// A failing index, as a key being removed gives.
Entry failing(registry::EnumStatus result);

struct Key {
    std::vector<Entry> entries;
    // What every index past the entries gives: NoMoreItems for a key that ends, anything else for
    // one that never does.
    registry::EnumStatus afterLast = registry::EnumStatus::NoMoreItems;
};

// How the registry's text counts against its limits: each byte one character, as on Windows,
// or UTF-8 counted as Windows counts the same characters, as on Linux.
enum class Text { SingleByte, Utf8 };

// Replaces the registry with `keys` (paths under the machine root; looked up without regard to
// ASCII case, as the registry does) and forgets every earlier call.
void reset(std::map<std::string, Key> keys, Text text = Text::SingleByte);

struct Journal {
    std::vector<std::string> openedPaths;  // in order, each path that opened
    std::vector<std::string> missedPaths;  // in order, each path that did not
    int closes = 0;
    int stillOpen = 0;
    // Calls the listing must never make: sizes other than the buffers' capacities, an empty key,
    // a key opened outside the subtrees it said it would open keys in (or before it said any).
    std::vector<std::string> misuses;
};

// What the calls since the last reset did.
Journal journal();

}  // namespace registry_double
