#include "registry_double.h"

#include <cstring>
#include <string_view>

#include "orvcore/ascii.h"
#include "registry_text.h"

namespace registry_double {
namespace {

// The listing's buffer capacities: a call with other sizes means a buffer and its size disagree.
constexpr std::uint32_t kNameCapacity = 64;
constexpr std::uint32_t kDataCapacity = 256;

struct State {
    std::map<std::string, Key> keys;
    std::optional<std::vector<std::string>> expected;  // what expectKeysUnder said last
    Text text = Text::SingleByte;
    int opens = 0;
    Journal journal;
};

State& state() {
    static State s;
    return s;
}

const Key* findKey(std::string_view path) {
    for (const auto& [keyPath, key] : state().keys)
        if (orvcore::equalsIgnoringAsciiCase(keyPath, path)) return &key;
    return nullptr;
}

void misuse(const std::string& what) { state().journal.misuses.push_back(what); }

// Whether `path` lies at or under `subtree`, piece by piece: a piece "*" of the subtree stands for
// any one piece, or for one or more when `starTakesMore`; the others compare in ASCII letters of
// either case, as findKey compares.
bool atOrUnder(std::string_view path, std::string_view subtree, bool starTakesMore = false) {
    for (;;) {
        const std::size_t pathCut = path.find('\\');
        const std::size_t subtreeCut = subtree.find('\\');
        const std::string_view piece = subtree.substr(0, subtreeCut);
        if (piece == "*" && starTakesMore && subtreeCut != std::string_view::npos) {
            // The rest of the subtree after any number of the path's pieces.
            const std::string_view rest = subtree.substr(subtreeCut + 1);
            for (std::size_t cut = pathCut; cut != std::string_view::npos;
                 cut = path.find('\\', cut + 1))
                if (atOrUnder(path.substr(cut + 1), rest, starTakesMore)) return true;
            return false;
        }
        if (piece != "*" && !orvcore::equalsIgnoringAsciiCase(path.substr(0, pathCut), piece))
            return false;
        if (subtreeCut == std::string_view::npos) return true;
        if (pathCut == std::string_view::npos) return false;
        path.remove_prefix(pathCut + 1);
        subtree.remove_prefix(subtreeCut + 1);
    }
}

// Whether `path` lies at or under one of the subtrees last expected. A list's item that holds a
// backslash (no service's name can) makes a provider key's path deeper than the "*" of an
// expected subtree stands for: the registry of Linux then reads the hive once more for that key,
// a cost that only such an item pays, so it is no misuse here.
bool expected(std::string_view path) {
    if (!state().expected) return false;
    for (const std::string& subtree : *state().expected)
        if (atOrUnder(path, subtree, true)) return true;
    return state().expected->empty();
}

registry::Character characterOf(std::string_view text) {
    return state().text == Text::Utf8 ? registry::utf8Character(text)
                                      : registry::singleByteCharacter(text);
}

// The characters that the registry's limits count in `text`.
std::size_t counted(std::string_view text) {
    std::size_t n = 0;
    while (!text.empty()) {
        const registry::Character c = characterOf(text);
        n += c.counted;
        text.remove_prefix(c.bytes);
    }
    return n;
}

}  // namespace

Entry failing(registry::EnumStatus result) { return Entry{"", "", result}; }

void reset(std::map<std::string, Key> keys, Text text) {
    state() = State{};
    state().keys = std::move(keys);
    state().text = text;
}

Journal journal() {
    Journal j = state().journal;
    j.stillOpen = state().opens - j.closes;
    return j;
}

}  // namespace registry_double

using namespace registry_double;

namespace registry {

struct KeyState {
    const registry_double::Key* key;
};

void KeyClose::operator()(KeyState* key) const noexcept {
    ++state().journal.closes;
    delete key;
}

void expectKeysUnder(std::initializer_list<std::string_view> subtrees) {
    state().expected.emplace(subtrees.begin(), subtrees.end());
}

Key openMachineKey(const char* path) {
    // A listing that does not say first where its keys lie, or opens one elsewhere, makes the
    // registry of Linux read the machine hive more than once.
    if (!expected(path)) misuse(std::string("a key opened where none was expected: ") + path);
    const registry_double::Key* key = findKey(path);
    if (key == nullptr) {
        state().journal.missedPaths.emplace_back(path);
        return Key();
    }
    state().journal.openedPaths.emplace_back(path);
    ++state().opens;
    return Key(new KeyState{key});
}

EnumStatus enumValue(const Key& key, std::uint32_t index, char* name, std::uint32_t& nameSize,
                     char* data, std::uint32_t& dataSize) {
    if (!key) {
        misuse("enumeration of a key that is not open");
        return EnumStatus::OtherError;
    }
    if (nameSize != kNameCapacity || dataSize != kDataCapacity)
        misuse("enumeration with sizes other than the buffers' capacities");

    const registry_double::Key& k = *key->key;
    if (index >= k.entries.size()) return k.afterLast;
    const Entry& entry = k.entries[index];
    if (entry.failWith) return *entry.failWith;
    // As the registry does: a name that does not fit with its NUL, or data larger than the
    // buffer, gives MoreData and nothing is written.
    if (counted(entry.name) >= nameSize || counted(entry.data) > dataSize)
        return EnumStatus::MoreData;
    std::memcpy(name, entry.name.c_str(), entry.name.size() + 1);
    nameSize = static_cast<std::uint32_t>(entry.name.size());
    std::memcpy(data, entry.data.data(), entry.data.size());
    dataSize = static_cast<std::uint32_t>(entry.data.size());
    return EnumStatus::Okay;
}

Character firstCharacter(std::string_view text) { return characterOf(text); }

}  // namespace registry
