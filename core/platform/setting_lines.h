// The lines of a settings text (the user's vault.conf, the administrator's policy file): "#"
// starts a comment, blanks (space, tab, carriage return) around a line or its parts do not
// count, and a UTF-8 byte-order mark may open the text.
#pragma once

#include <cstddef>
#include <string_view>

namespace setting_lines {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Editors on Windows open a UTF-8 file with a byte-order mark; it is no part of the first line.
inline std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

// Takes the first line off `text` (with its line feed) and gives it without its comment and the
// blanks around it; empty for a blank line or one that is all comment.
inline std::string_view next(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return trim(line.substr(0, line.find('#')));
}

}  // namespace setting_lines
