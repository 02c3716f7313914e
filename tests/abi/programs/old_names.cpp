// A program written for library 1.0: it calls the helpers by their global names, also as a
// function given to an algorithm.
#include <orvcore/ascii.h>
#include <orvcore/secret.h>

#include <algorithm>
#include <string>

int main() {
    char text[] = "sys-a";
    upperAsciiInPlace(text);
    std::string name = "sys-b";
    std::transform(name.begin(), name.end(), name.begin(), upperAscii);
    std::string lower = "SYS-C";
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    char secret[] = "pw";
    wipeSecret(secret, 2);
    const bool right = std::string(text) == "SYS-A" && name == "SYS-B" && lower == "sys-c" &&
                       upperAscii('a') == 'A' && lowerAscii('A') == 'a' &&
                       equalsIgnoringAsciiCase("/c", "/C") && secret[0] == '\0' &&
                       secret[1] == '\0';
    return right ? 0 : 1;
}
