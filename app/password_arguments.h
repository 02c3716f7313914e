// The arguments that may hold a password, and their wiping.
#pragma once

#include <cstddef>
#include <vector>

// Every argument that follows a "/p" token (either case), wherever the token stands: also where
// the command would take it as a value or a system name, or never read it. They are found in the
// vector as the process got it, before anything in it is overwritten: once a "/p" that is itself
// a password is wiped, the argument after it no longer looks like one.
class PasswordArguments {
public:
    // Null entries of argv (arguments the platform could not hand over) are no tokens and hold
    // nothing to wipe.
    PasswordArguments(int argc, char* argv[]);

    // Overwrites each of them but argv[keep] (0 keeps none) with zeros, over the size it had at
    // the start; a second wipe of one changes nothing.
    void wipe(int keep = 0);

private:
    struct Slot {
        int index;
        char* data;
        std::size_t size;
    };
    std::vector<Slot> slots_;
};
