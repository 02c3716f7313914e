// The same program once it follows the deprecation hints: every helper by its name in orvcore.
#include <orvcore/ascii.h>
#include <orvcore/secret.h>

#include <algorithm>
#include <string>

int main() {
    char text[] = "sys-a";
    orvcore::upperAsciiInPlace(text);
    std::string name = "sys-b";
    std::transform(name.begin(), name.end(), name.begin(), orvcore::upperAscii);
    char secret[] = "pw";
    orvcore::wipeSecret(secret, 2);
    const bool right = std::string(text) == "SYS-A" && name == "SYS-B" &&
                       orvcore::upperAscii('a') == 'A' && orvcore::lowerAscii('A') == 'a' &&
                       orvcore::equalsIgnoringAsciiCase("/c", "/C") && secret[0] == '\0';
    return right ? 0 : 1;
}
