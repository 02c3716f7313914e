#include "password_arguments.h"

#include <cstring>

#include "orvcore/ascii.h"
#include "orvcore/secret.h"

PasswordArguments::PasswordArguments(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] != nullptr && argv[i + 1] != nullptr &&
            orvcore::equalsIgnoringAsciiCase(argv[i], "/p"))
            slots_.push_back({i + 1, argv[i + 1], std::strlen(argv[i + 1])});
}

void PasswordArguments::wipe(int keep) {
    for (const Slot& slot : slots_)
        if (slot.index != keep) orvcore::wipeSecret(slot.data, slot.size);
}
