#include "vault/secret-service/order.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace secret_service {
namespace {

constexpr std::size_t kTimeDigits = 20;
constexpr std::size_t kUniqueDigits = 16;
constexpr std::uint64_t kTopTime = std::numeric_limits<std::uint64_t>::max();
// The greatest step of the random part at the top of the time part: room for 2^24 sets at the
// least, with 40 random bits to keep runs apart.
constexpr std::uint64_t kTopStep = std::uint64_t(1) << 40;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// The time of a generation of the command's form; false for any other text, and for 20 digits
// above the greatest time a clock of 64 bits can give.
bool timeOf(const std::string& generation, std::uint64_t& time) {
    if (generation.size() != kTimeDigits + 1 + kUniqueDigits || generation[kTimeDigits] != '-')
        return false;
    for (std::size_t i = kTimeDigits + 1; i < generation.size(); ++i)
        if (!isLowerHex(generation[i])) return false;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kTimeDigits; ++i) {
        const char c = generation[i];
        if (!isDigit(c)) return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kTopTime - digit) / 10) return false;
        value = value * 10 + digit;
    }
    time = value;
    return true;
}

// The random part of a generation of the command's form, as a number.
std::uint64_t randomPartOf(const std::string& generation) {
    std::uint64_t value = 0;
    for (std::size_t i = kTimeDigits + 1; i < generation.size(); ++i) {
        const char c = generation[i];
        value = value * 16 + static_cast<std::uint64_t>(isDigit(c) ? c - '0' : c - 'a' + 10);
    }
    return value;
}

}  // namespace

bool isOurGeneration(const std::string& generation) {
    std::uint64_t time = 0;
    return timeOf(generation, time);
}

bool keptBefore(const ItemInfo& a, const ItemInfo& b) {
    const bool oursA = isOurGeneration(a.generation);
    const bool oursB = isOurGeneration(b.generation);
    if (oursA != oursB) return oursB;
    if (a.generation != b.generation) return a.generation < b.generation;
    return a.path < b.path;
}

const ItemInfo* keptItem(const ItemInfos& items) {
    const auto kept = std::max_element(items.begin(), items.end(), keptBefore);
    return kept != items.end() ? &*kept : nullptr;
}

std::string generationAfter(const ItemInfos& items, std::uint64_t nowNs, std::uint64_t unique) {
    std::uint64_t time = nowNs;
    for (const ItemInfo& item : items) {
        std::uint64_t theirs = 0;
        if (timeOf(item.generation, theirs))
            time = std::max(time, theirs < kTopTime ? theirs + 1 : theirs);
    }
    std::uint64_t suffix = unique;
    if (time == kTopTime) {
        // The time part cannot grow: the random part has to pass the greatest one at this time.
        // A random step (not a step of one) keeps two runs that find the same greatest item
        // apart; a set by one removes the other's item by its generation when it takes it back.
        std::uint64_t greatest = 0;
        for (const ItemInfo& item : items) {
            std::uint64_t theirs = 0;
            if (timeOf(item.generation, theirs) && theirs == kTopTime)
                greatest = std::max(greatest, randomPartOf(item.generation));
        }
        const std::uint64_t room = kTopTime - greatest;
        if (room == 0) return std::string();
        suffix = greatest + 1 + unique % std::min(room, kTopStep);
    }
    char text[kTimeDigits + 1 + kUniqueDigits + 1];
    std::snprintf(text, sizeof text, "%020llu-%016llx", static_cast<unsigned long long>(time),
                  static_cast<unsigned long long>(suffix));
    return text;
}

std::string keyringOf(const std::string& itemPath) {
    static const std::string kKeyrings = "/org/freedesktop/secrets/collection/";
    const std::size_t slash = itemPath.rfind('/');
    if (itemPath.compare(0, kKeyrings.size(), kKeyrings) != 0 || slash == std::string::npos ||
        slash <= kKeyrings.size() || slash + 1 == itemPath.size())
        return std::string();
    return itemPath.substr(0, slash);
}

const ItemInfo* rewrittenInPlace(const ItemInfos& before, const std::string& user) {
    if (before.size() != 1) return nullptr;
    const ItemInfo& item = before.front();
    if (item.locked || item.user != user || !isOurGeneration(item.generation) ||
        keyringOf(item.path).empty())
        return nullptr;
    return &item;
}

SetOutcome judgeSet(const ItemInfos& before, const ItemInfos& after,
                    const std::string& generation) {
    const ItemInfo* kept = keptItem(after);
    if (kept == nullptr) return SetOutcome::Missing;
    if (kept->generation == generation) return SetOutcome::Kept;
    const bool fromBefore = std::any_of(
        before.begin(), before.end(), [&](const ItemInfo& old) { return old.path == kept->path; });
    return fromBefore ? SetOutcome::OldKept : SetOutcome::OverlapWon;
}

const LockedKeyring* blockingKeyring(const std::vector<LockedKeyring>& keyrings,
                                     const std::vector<std::string>& lockedItems) {
    for (const LockedKeyring& keyring : keyrings)
        for (const std::string& item : lockedItems)
            if (std::find(keyring.items.begin(), keyring.items.end(), item) != keyring.items.end())
                return &keyring;
    for (const LockedKeyring& keyring : keyrings)
        if (!keyring.itemsShown) return &keyring;
    // A listed locked item in no keyring that shows it: the first locked keyring is named.
    if (!lockedItems.empty() && !keyrings.empty()) return &keyrings.front();
    return nullptr;
}

}  // namespace secret_service
