// Fills the vault with default logons, through the core layer as the command stores them:
// systems BENCH0000, BENCH0001, ... with user ID U. Used to prepare each run of the clear-all
// benchmark.
//   bench_fill_logons COUNT
#include <cstdio>
#include <cstdlib>

#include "orvcore/default_logon_store.h"

int main(int argc, char* argv[]) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
    DefaultLogonStore store;
    for (long i = 0; i < count; ++i) {
        char system[32];
        std::snprintf(system, sizeof system, "BENCH%04ld", i);
        const StoreResult result = store.setDefaultLogon(system, "U", "bench-secret", 0);
        if (!result.ok()) {
            std::fprintf(stderr, "bench_fill_logons: %s: %s\n", system, result.reason().c_str());
            return 1;
        }
    }
    return 0;
}
