// A Secret Service of the tests' own, in one of two forms:
//
//   fake_secret_service ERROR_NAME SYSTEM
// holds one default logon and cannot remove it: it answers every Item.Delete with the D-Bus error
// ERROR_NAME, as a service that lacks the method (or the whole item interface) does. Enough of
// the service for clearing: the service's and the keyring's properties, SearchItems, and the
// item's properties.
//
//   fake_secret_service prompt LOCKED ANSWER LOG
// holds no item at first and answers Collection.CreateItem with a prompt, as a service does that
// wants a confirmation (LOCKED 0) or whose keyring is locked (LOCKED 1, the keyring's Locked
// property; Service.Unlock of it answers with the prompt too). The prompt, once Prompt is
// called, ANSWER: "complete" (the item is stored, or the keyring unlocked), "dismiss" (it is
// dismissed) or "silent" (nothing comes); "withdraw": the first prompt is dismissed by the
// service itself, which says just before that an item of the keyring was deleted (as when
// another program clears while the prompt runs), and every later one completes. With ANSWER
// "refuse-written" no prompt comes: CreateItem makes the item, without its secret, and then
// refuses the call, as kwalletd now and then does. The encrypted session goes wrong as kwalletd
// now and then gets it wrong, and the prompt then completes: with ANSWER "refuse-session" the
// first OpenSession is refused (InvalidArgs), with "refuse-sessions" every one; with
// "lose-session" the first CreateItem makes the item without its secret and refuses the call as
// sent in a session the service cannot find. Each call of Prompt, Dismiss and Item.Delete
// appends a line "Prompt WINDOW-ID", "Dismiss" or "Delete" to LOG, each refusal of these a line
// "OpenSession refused" or "CreateItem refused". Enough of the service for a set: plain
// sessions, SearchItems, ReadAlias, the items' properties and their removal.
//
// Owns org.freedesktop.secrets on the session bus (DBUS_SESSION_BUS_ADDRESS), prints "ready" once
// it does, and runs until it is killed.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* kIntrospection = R"xml(<node>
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
    <method name="Unlock">
      <arg direction="in" type="ao"/>
      <arg direction="out" type="ao"/><arg direction="out" type="o"/>
    </method>
    <property name="Collections" type="ao" access="read"/>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem">
      <arg direction="in" type="a{sv}"/><arg direction="in" type="(oayays)"/>
      <arg direction="in" type="b"/>
      <arg direction="out" type="o"/><arg direction="out" type="o"/>
    </method>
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
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg direction="in" type="s"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
</node>)xml";

constexpr const char* kCollection = "/org/freedesktop/secrets/collection/fake";
constexpr const char* kItem = "/org/freedesktop/secrets/collection/fake/1";

constexpr const char* kPrompt = "/org/freedesktop/secrets/prompt/p1";

std::string gDeleteError;
std::string gSystem;

// The prompt form.
bool gPromptMode = false;
bool gLocked = false;
std::string gAnswer;
std::string gLog;
GDBusConnection* gConnection = nullptr;
GVariant* gAttributes = nullptr;  // the stored item's, once there is one; a{ss}
bool gStored = false;
// The attributes of the item being created, until its prompt completes.
GVariant* gPending = nullptr;
// The prompt handed out is an Unlock's, of the keyring, not a CreateItem's.
bool gUnlocking = false;
// How many OpenSession calls are still refused (-1: all), and whether a CreateItem is.
int gRefusedSessions = 0;
bool gLoseSession = false;
constexpr const char* kSession = "/org/freedesktop/secrets/session/1";

GVariant* paths(const char* path);

void logLine(const std::string& line) {
    if (FILE* log = std::fopen(gLog.c_str(), "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

void completePrompt(bool dismissed) {
    if (gUnlocking) {
        gUnlocking = false;
        if (!dismissed) gLocked = false;
        g_dbus_connection_emit_signal(
            gConnection, nullptr, kPrompt, "org.freedesktop.Secret.Prompt", "Completed",
            g_variant_new("(bv)", dismissed ? TRUE : FALSE,
                          dismissed ? g_variant_new_string("") : paths(kCollection)),
            nullptr);
        return;
    }
    if (!dismissed) {
        gAttributes = gPending;
        gPending = nullptr;
        gStored = true;
        gLocked = false;
    }
    g_dbus_connection_emit_signal(
        gConnection, nullptr, kPrompt, "org.freedesktop.Secret.Prompt", "Completed",
        g_variant_new("(bv)", dismissed ? TRUE : FALSE,
                      dismissed ? g_variant_new_string("") : g_variant_new_object_path(kItem)),
        nullptr);
}

// Whether the stored item has every attribute of `wanted` (a{ss}).
bool matches(GVariant* wanted) {
    if (!gStored) return false;
    GVariantIter iter;
    const gchar* key = nullptr;
    const gchar* value = nullptr;
    g_variant_iter_init(&iter, wanted);
    while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) {
        const gchar* have = nullptr;
        if (!g_variant_lookup(gAttributes, key, "&s", &have) || std::strcmp(have, value) != 0)
            return false;
    }
    return true;
}

void onPromptModeCall(const gchar* method, GVariant* parameters,
                      GDBusMethodInvocation* invocation) {
    if (std::strcmp(method, "OpenSession") == 0) {
        const gchar* algorithm = nullptr;
        g_variant_get_child(parameters, 0, "&s", &algorithm);
        if (std::strcmp(algorithm, "plain") != 0)
            return g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.NotSupported", "plain only");
        if (gRefusedSessions != 0) {
            if (gRefusedSessions > 0) --gRefusedSessions;
            logLine("OpenSession refused");
            return g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                "Client public key size is invalid");
        }
        return g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(vo)", g_variant_new_string(""), kSession));
    }
    if (std::strcmp(method, "SearchItems") == 0) {
        GVariant* wanted = g_variant_get_child_value(parameters, 0);
        const bool found = matches(wanted);
        g_variant_unref(wanted);
        const char* path = found ? kItem : nullptr;
        return g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ao@ao)", paths(gLocked ? nullptr : path),
                                      paths(gLocked ? path : nullptr)));
    }
    if (std::strcmp(method, "Unlock") == 0) {
        if (!gLocked)
            return g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(@aoo)", paths(kCollection), "/"));
        gUnlocking = true;
        return g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@aoo)", paths(nullptr), kPrompt));
    }
    if (std::strcmp(method, "CreateItem") == 0) {
        GVariant* properties = g_variant_get_child_value(parameters, 0);
        if (gPending != nullptr) g_variant_unref(gPending);
        gPending = g_variant_lookup_value(properties, "org.freedesktop.Secret.Item.Attributes",
                                          G_VARIANT_TYPE("a{ss}"));
        g_variant_unref(properties);
        if (gLoseSession) {
            gLoseSession = false;
            gAttributes = gPending;
            gPending = nullptr;
            gStored = true;
            logLine("CreateItem refused");
            return g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.InvalidObjectPath",
                (std::string("Can't find session ") + kSession).c_str());
        }
        if (gAnswer == "refuse-written") {
            gAttributes = gPending;
            gPending = nullptr;
            gStored = true;
            return g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.InvalidObjectPath",
                "the item was made, its secret was not");
        }
        return g_dbus_method_invocation_return_value(invocation,
                                                     g_variant_new("(oo)", "/", kPrompt));
    }
    if (std::strcmp(method, "Prompt") == 0) {
        const gchar* window = nullptr;
        g_variant_get_child(parameters, 0, "&s", &window);
        logLine(std::string("Prompt ") + window);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (gAnswer == "complete") completePrompt(false);
        if (gAnswer == "dismiss") completePrompt(true);
        if (gAnswer == "withdraw") {
            static bool withdrawn = false;
            if (withdrawn) return completePrompt(false);
            withdrawn = true;
            g_dbus_connection_emit_signal(
                gConnection, nullptr, kCollection, "org.freedesktop.Secret.Collection",
                "ItemDeleted",
                g_variant_new("(o)", "/org/freedesktop/secrets/collection/fake/another"), nullptr);
            completePrompt(true);
        }
        return;
    }
    if (std::strcmp(method, "Dismiss") == 0) {
        logLine("Dismiss");
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return completePrompt(true);
    }
    if (std::strcmp(method, "ReadAlias") == 0)
        return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kCollection));
    if (std::strcmp(method, "Delete") == 0 && gStored) {
        logLine("Delete");
        gStored = false;
        return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", "/"));
    }
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
}

GVariant* paths(const char* path) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
    if (path != nullptr) g_variant_builder_add(&builder, "o", path);
    return g_variant_builder_end(&builder);
}

void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
    if (gPromptMode) return onPromptModeCall(method, parameters, invocation);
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
    if (gPromptMode) {
        if (std::strcmp(property, "Items") == 0) return paths(gStored ? kItem : nullptr);
        if (std::strcmp(property, "Locked") == 0) return g_variant_new_boolean(gLocked);
        if (std::strcmp(property, "Attributes") == 0 && gStored) return g_variant_ref(gAttributes);
    }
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
    } objects[] = {{"/org/freedesktop/secrets", 0},
                   {kCollection, 1},
                   {"/org/freedesktop/secrets/aliases/default", 1},
                   {kItem, 2},
                   {kPrompt, 3}};
    gConnection = connection;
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
    if (argc == 5 && std::strcmp(argv[1], "prompt") == 0) {
        gPromptMode = true;
        gLocked = std::strcmp(argv[2], "1") == 0;
        gAnswer = argv[3];
        gLog = argv[4];
        // The session's faults end in a prompt that completes.
        if (gAnswer == "refuse-session") gRefusedSessions = 1;
        if (gAnswer == "refuse-sessions") gRefusedSessions = -1;
        gLoseSession = gAnswer == "lose-session";
        if (gRefusedSessions != 0 || gLoseSession) gAnswer = "complete";
    } else if (argc == 3) {
        gDeleteError = argv[1];
        gSystem = argv[2];
    } else {
        std::fprintf(stderr,
                     "usage: fake_secret_service ERROR_NAME SYSTEM\n"
                     "       fake_secret_service prompt LOCKED "
                     "complete|dismiss|silent|withdraw|refuse-written|refuse-session|"
                     "refuse-sessions|lose-session LOG\n");
        return 2;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE,
                   onBus, onName, onLost, node, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
