// Reads back the default logon that orvlogon keeps for a system, as a program of the suite does
// before it logs on there: the user ID is shown, the password is only said to be there.
//
//   read_default_logon SYSTEM
// Exit codes: 0 a default logon was found, 1 the system has none, 2 the vault failed.
#include <orvcore/default_logon_store.h>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_default_logon SYSTEM\n");
        return 2;
    }
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    const StoreResult result = store.readDefaultLogon(argv[1], logon);
    if (!result.ok()) {
        std::fprintf(stderr, "the default logon of %s could not be read: %s\n", argv[1],
                     result.reason().c_str());
        return 2;
    }
    if (!logon) {
        std::printf("%s has no default logon\n", argv[1]);
        return 1;
    }
    // A program of the suite hands logon->password.data() and .size() on to its logon call; the
    // SecretString wipes the password when `logon` goes.
    std::printf("%s: user ID %s, %s\n", argv[1], logon->user.c_str(),
                logon->password.size() > 0 ? "a password was found" : "the password is empty");
    return 0;
}
