// A Secret Service of the tests' own that holds one default logon and cannot remove it: it
// answers every Item.Delete with the D-Bus error named on its command line, as a service that
// lacks the method (or the whole item interface) does. Enough of the service for clearing: the
// service's and the keyring's properties, SearchItems, and the item's properties.
//
//   fake_secret_service ERROR_NAME SYSTEM
//
// Owns org.freedesktop.secrets on the session bus (DBUS_SESSION_BUS_ADDRESS), prints "ready" once
// it does, and runs until it is killed.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession">
      <arg direction="in" type="s"/><arg direction="in" type="v"/>
      <arg direction="out" type="v"/><arg direction="out" type="o"/>
    </method>
    <method name="SearchItems">
      <arg direction="in" type="a{ss}"/>
      <arg direction="out" type="ao"/><arg direction="out" type="ao"/>
    </method>
    <method name="ReadAlias">
      <arg direction="in" type="s"/><arg direction="out" type="o"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <property name="Items" type="ao" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Locked" type="b" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete"><arg direction="out" type="o"/></method>
    <property name="Locked" type="b" access="read"/>
    <property name="Attributes" type="a{ss}" access="read"/>
    <property name="Label" type="s" access="read"/>
    <property name="Created" type="t" access="read"/>
    <property name="Modified" type="t" access="read"/>
  </interface>
</node>)";

constexpr const char* kCollection = "/org/freedesktop/secrets/collection/fake";
constexpr const char* kItem = "/org/freedesktop/secrets/collection/fake/1";

std::string gDeleteError;
std::string gSystem;

GVariant* paths(const char* path) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
    if (path != nullptr) g_variant_builder_add(&builder, "o", path);
    return g_variant_builder_end(&builder);
}

void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
            const gchar* method, GVariant*, GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "OpenSession") == 0) {
        g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/1"));
    } else if (std::strcmp(method, "SearchItems") == 0) {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ao@ao)", paths(kItem), paths(nullptr)));
    } else if (std::strcmp(method, "ReadAlias") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kCollection));
    } else if (std::strcmp(method, "Delete") == 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, gDeleteError.c_str(),
                                                   "this service removes nothing");
    } else {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", interface);
    }
}

GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                const gchar* property, GError**, gpointer) {
    const bool item = std::strcmp(interface, "org.freedesktop.Secret.Item") == 0;
    if (std::strcmp(property, "Collections") == 0) return paths(kCollection);
    if (std::strcmp(property, "Items") == 0) return paths(kItem);
    if (std::strcmp(property, "Label") == 0)
        return g_variant_new_string(item ? "Orvane default logon" : "Fake");
    if (std::strcmp(property, "Locked") == 0) return g_variant_new_boolean(FALSE);
    if (std::strcmp(property, "Created") == 0 || std::strcmp(property, "Modified") == 0)
        return g_variant_new_uint64(1);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", "xdg:schema", "org.orvane.Security.DefaultLogon");
    g_variant_builder_add(&builder, "{ss}", "system", gSystem.c_str());
    g_variant_builder_add(&builder, "{ss}", "user", "KEPT");
    return g_variant_builder_end(&builder);
}

void onBus(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* node = static_cast<GDBusNodeInfo*>(data);
    static const GDBusInterfaceVTable vtable = {onCall, onGet, nullptr, {}};
    const struct {
        const char* path;
        int interface;
    } objects[] = {{"/org/freedesktop/secrets", 0}, {kCollection, 1}, {kItem, 2}};
    for (const auto& object : objects)
        g_dbus_connection_register_object(connection, object.path,
                                          node->interfaces[object.interface], &vtable, nullptr,
                                          nullptr, nullptr);
}

void onName(GDBusConnection*, const gchar*, gpointer) {
    std::printf("ready\n");
    std::fflush(stdout);
}

void onLost(GDBusConnection*, const gchar*, gpointer) {
    std::fprintf(stderr, "fake_secret_service: could not own org.freedesktop.secrets\n");
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_secret_service ERROR_NAME SYSTEM\n");
        return 2;
    }
    gDeleteError = argv[1];
    gSystem = argv[2];
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
                   onBus, onName, onLost, node, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
