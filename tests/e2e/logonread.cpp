// Test tool for the password-store end-to-end tests, not shipped: reads a system's default logon
// through the core library's DefaultLogonStore::readDefaultLogon, the read the suite's programs
// make, and compares its password with the one on standard input, so that no password is ever
// printed.
//
//   logonread SYSTEM < EXPECTED_PASSWORD
//
// Prints "USER same" or "USER other" (the stored password is, or is not, the expected one), or
// "none" when the system has no default logon; exit 0. A failed read prints "failure: REASON"
// and ends with exit code 2.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "orvcore/default_logon_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: logonread SYSTEM < EXPECTED_PASSWORD\n");
        return 2;
    }
    std::string expected((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    const StoreResult result = store.readDefaultLogon(argv[1], logon);
    if (!result.ok()) {
        std::printf("failure: %s\n", result.reason().c_str());
        return 2;
    }
    // A read that succeeds may say something about what it read.
    if (!result.reason().empty()) std::fprintf(stderr, "notice: %s\n", result.reason().c_str());
    if (!logon) {
        std::printf("none\n");
        return 0;
    }
    std::printf("%s %s\n", logon->user.c_str(), logon->password == expected ? "same" : "other");
    wipeSecret(&expected[0], expected.size());
    return 0;
}
