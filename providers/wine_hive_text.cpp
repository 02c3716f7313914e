// The header line, and UTF-16 data as UTF-8.
#include "wine_hive_text.h"

#include "wine_hive.h"

namespace winehive {

namespace {
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
}  // namespace

bool hasHeader(std::string_view hive) {
    const std::size_t end = text::lineEnd(hive, 0);
    std::string_view first = hive.substr(0, end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    return first == kHeader;
}

std::string utf16ToUtf8(std::string_view bytes) {
    std::string out;
    text::Utf8Writer writer(out);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        writer.put(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    writer.finish();
    return out;
}

}  // namespace winehive
