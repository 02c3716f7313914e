// Test tool, not shipped: owns a well-known name on the session bus (DBUS_SESSION_BUS_ADDRESS),
// queued behind its owner if it has one, prints "held" once the name is its own, and runs until
// it is killed.
//
//   name_holder NAME
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

void onAcquired(GDBusConnection*, const gchar*, gpointer) {
    std::printf("held\n");
    std::fflush(stdout);
}

void onLost(GDBusConnection* connection, const gchar* name, gpointer) {
    std::fprintf(stderr, "name_holder: %s %s\n", name,
                 connection == nullptr ? "could not reach the session bus" : "was lost");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: name_holder NAME\n");
        return 2;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, argv[1], G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, onAcquired,
                   onLost, nullptr, nullptr);
    g_main_loop_run(loop);
    return 0;
}
