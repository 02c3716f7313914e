// A program that drops what one of the store's operations returns (DROP names which; 0 drops
// none): each drop is a warning.
#include <orvcore/default_logon_store.h>

#include <optional>

bool useTheStore(DefaultLogonStore& store) {
    std::optional<DefaultLogon> logon;
#if DROP == 1
    store.setDefaultLogon("sys1", "user1", "pw", 0);
#elif DROP == 2
    store.clearSystem("sys1", nullptr);
#elif DROP == 3
    store.clearAll();
#elif DROP == 4
    store.readDefaultLogon("sys1", logon);
#endif
    return store.setDefaultLogon("sys1", "user1", "pw", 0).ok() &&
           store.clearSystem("sys1", nullptr).ok() && store.clearAll().ok() &&
           store.readDefaultLogon("sys1", logon).ok();
}
