// Test tool for the password-store end-to-end tests, not shipped: reads a system's default logon
// through the core library's DefaultLogonStore::readDefaultLogon, the read the suite's programs
// make, and compares its password with the one on standard input, so that no password is ever
// printed.
//
//   logonread SYSTEM < EXPECTED_PASSWORD
//   logonread --hex SYSTEM
//
// Prints "USER same" or "USER other" (the stored password is, or is not, the expected one), or
// "none" when the system has no default logon; exit 0. With --hex it prints "USER<TAB>HEX" (the
// password's bytes in hex, never as text), or nothing when there is none, which is the form the
// vault contract compares with what the vault's own tool sees. A failed read prints
// "failure: REASON" and ends with exit code 2.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "orvcore/default_logon_store.h"

int main(int argc, char** argv) {
    const bool hex = argc == 3 && std::string(argv[1]) == "--hex";
    if (argc != 2 && !hex) {
        std::fprintf(stderr,
                     "usage: logonread SYSTEM < EXPECTED_PASSWORD | logonread --hex SYSTEM\n");
        return 2;
    }
    std::string expected;
    if (!hex)
        expected.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    const StoreResult result = store.readDefaultLogon(argv[hex ? 2 : 1], logon);
    if (!result.ok()) {
        std::printf("failure: %s\n", result.reason().c_str());
        return 2;
    }
    // A read that succeeds may say something about what it read.
    if (!result.reason().empty()) std::fprintf(stderr, "notice: %s\n", result.reason().c_str());
    if (!logon) {
        if (!hex) std::printf("none\n");
        return 0;
    }
    if (hex) {
        std::printf("%s\t", logon->user.c_str());
        const char* bytes = logon->password.data();
        for (std::size_t i = 0; i < logon->password.size(); ++i)
            std::printf("%02x", static_cast<unsigned char>(bytes[i]));
        std::printf("\n");
        return 0;
    }
    std::printf("%s %s\n", logon->user.c_str(), logon->password == expected ? "same" : "other");
    orvcore::wipeSecret(&expected[0], expected.size());
    return 0;
}
