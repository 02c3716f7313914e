// A program with global helpers of its own by the same names and types as the library's old
// ones: they are neither redefinitions nor ambiguous, and its calls reach its own.
#include <orvcore/ascii.h>
#include <orvcore/secret.h>

#include <cstddef>
#include <string>
#include <string_view>

static int own = 0;
char upperAscii(char) {
    ++own;
    return '#';
}
char lowerAscii(int) {
    ++own;
    return '#';
}
void upperAsciiInPlace(char* text) {
    ++own;
    text[0] = '#';
}
bool equalsIgnoringAsciiCase(std::string_view, std::string_view) {
    ++own;
    return false;
}
void wipeSecret(void*, std::size_t) { ++own; }

int main() {
    char text[] = "a";
    upperAsciiInPlace(text);
    wipeSecret(text, 1);
    const bool right = upperAscii('a') == '#' && lowerAscii('A') == '#' &&
                       !equalsIgnoringAsciiCase("a", "a") && text[0] == '#' &&
                       orvcore::upperAscii('a') == 'A';
    return right && own == 5 ? 0 : 1;
}
