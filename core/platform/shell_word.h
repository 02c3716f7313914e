// Text quoted as one word of a POSIX shell, for the commands that a reason gives its reader to
// paste: a blank, a quote, $(...) or a glob in a path or a name stays part of that one word.
#pragma once

#include <string>
#include <string_view>

inline std::string shellWord(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}
