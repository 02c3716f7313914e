// ASCII letter case, the only case folding of the suite: bytes other than A-Z and a-z never change.
// Part of the library's interface: DefaultLogonStore keeps system names folded with upperAscii, so
// a program that keys its own data by system name folds it with these to match.
#pragma once

#include <cstddef>
#include <string_view>

#include "orvcore/export.h"

namespace orvcore {

inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Upper-cases the zero-terminated text in place.
inline void upperAsciiInPlace(char* text) {
    for (; *text != '\0'; ++text) *text = upperAscii(*text);
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

}  // namespace orvcore

namespace orvcore::detail {

// A char that reaches a function through a conversion of its own: overload resolution takes a
// function of this parameter only where no function that takes a char (or an int) fits.
struct ConvertedChar {
    ConvertedChar(char c) : value(c) {}  // implicit: every char converts
    char value;
};

}  // namespace orvcore::detail

// The names of library versions before 1.1, for programs built with them. None collides with the
// names that a program follows the hint to, or with names of its own: after
// `using namespace orvcore;` a call upperAscii('a') is orvcore::upperAscii's, and a program may
// define a global upperAscii of its own, which its calls then reach. upperAscii and lowerAscii
// take a char through a conversion, and so lose to any other function of their name (they still
// go to std::transform); the others are templates, which lose to any plain function that fits as
// well.
ORVCORE_DEPRECATED("use orvcore::upperAscii")
inline char upperAscii(orvcore::detail::ConvertedChar c) { return orvcore::upperAscii(c.value); }
ORVCORE_DEPRECATED("use orvcore::lowerAscii")
inline char lowerAscii(orvcore::detail::ConvertedChar c) { return orvcore::lowerAscii(c.value); }
template <typename = void>
ORVCORE_DEPRECATED("use orvcore::upperAsciiInPlace")
inline void upperAsciiInPlace(char* text) {
    orvcore::upperAsciiInPlace(text);
}
template <typename = void>
ORVCORE_DEPRECATED("use orvcore::equalsIgnoringAsciiCase")
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return orvcore::equalsIgnoringAsciiCase(a, b);
}
