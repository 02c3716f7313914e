// The catalogue file that the Linux build makes from orvcomsg.mc:
//   the 8 bytes "ORVCAT1\n", then one record per message, in ascending number:
//   number (4 bytes), length (4 bytes), then `length` bytes of text; integers little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kCatalogueMagic{"ORVCAT1\n", 8};

// Reads the record at `at` and moves `at` past it; false at the end or at a record that does not
// fit, so that a damaged file is never read past its end. Start with `at` 0.
inline bool nextCatalogueRecord(std::string_view file, std::size_t& at, std::uint32_t& number,
                                std::string_view& text) {
    if (file.substr(0, kCatalogueMagic.size()) != kCatalogueMagic) return false;
    if (at < kCatalogueMagic.size()) at = kCatalogueMagic.size();
    if (at > file.size() || file.size() - at < 8) return false;
    auto word = [&](std::size_t from) {
        const auto* b = reinterpret_cast<const unsigned char*>(file.data() + from);
        return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    };
    const std::uint32_t length = word(at + 4);
    if (length > file.size() - at - 8) return false;
    number = word(at);
    text = file.substr(at + 8, length);
    at += 8 + length;
    return true;
}

// Finds message `number` in the bytes of a catalogue file. A damaged file is never read past its
// end: the search stops at the first record that does not fit.
inline bool findCatalogueRecord(std::string_view file, std::uint32_t number, std::string& text) {
    std::uint32_t found = 0;
    std::string_view body;
    for (std::size_t at = 0; nextCatalogueRecord(file, at, found, body);) {
        if (found == number) {
            text.assign(body);
            return true;
        }
    }
    return false;
}

inline void appendCatalogueRecord(std::string& file, std::uint32_t number, std::string_view text) {
    if (file.empty()) file.assign(kCatalogueMagic);
    for (std::uint32_t v : {number, static_cast<std::uint32_t>(text.size())})
        for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>((v >> shift) & 0xFF);
    file.append(text);
}
