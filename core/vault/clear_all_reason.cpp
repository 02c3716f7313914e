#include "vault/clear_all_reason.h"

namespace {

std::string shownName(std::string_view name) {
    std::string shown;
    for (const char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return shown;
}

std::string logons(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " default logon" : " default logons");
}

}  // namespace

std::string partialClearAllReason(std::string_view cause, std::size_t cleared,
                                  const std::vector<std::string>& kept, std::size_t keptCount) {
    std::string reason(cause);
    reason += cleared == 0   ? "; no default logon was cleared"
              : cleared == 1 ? "; 1 default logon was cleared"
                             : "; " + logons(cleared) + " were cleared";
    if (keptCount < kept.size()) keptCount = kept.size();
    if (keptCount == 0) return reason;
    if (kept.empty())
        return reason + ", and " +
               (keptCount == 1 ? "1 system keeps its own"
                               : std::to_string(keptCount) + " systems keep their own");
    const std::size_t named = kept.size() < kKeptNamesShown ? kept.size() : kKeptNamesShown;
    const std::size_t more = keptCount - named;
    reason += keptCount == 1 ? ", and the system " : ", and the systems ";
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) reason += i + 1 == named && more == 0 ? " and " : ", ";
        reason += shownName(kept[i]);
    }
    if (more > 0) reason += " and " + std::to_string(more) + " more";
    return reason + (keptCount == 1 ? " keeps its own" : " keep their own");
}
