// A program that follows the hints with a using-directive: the unqualified names are the ones in
// orvcore, neither ambiguous nor deprecated.
#include <orvcore/ascii.h>
#include <orvcore/secret.h>

#include <string>

using namespace orvcore;

int main() {
    char text[] = "sys-a";
    upperAsciiInPlace(text);
    char secret[] = "pw";
    wipeSecret(secret, 2);
    const int wide = 'b';
    const bool right = std::string(text) == "SYS-A" && upperAscii('a') == 'A' &&
                       upperAscii(static_cast<char>(wide)) == 'B' && lowerAscii('A') == 'a' &&
                       equalsIgnoringAsciiCase("/c", "/C") &&
                       equalsIgnoringAsciiCase(std::string("/d"), "/D") && secret[0] == '\0';
    return right ? 0 : 1;
}
