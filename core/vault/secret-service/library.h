// The Secret Service client library, loaded when the first vault operation runs, and owners for
// the GLib objects that the vault holds.
//
// libsecret and the GLib libraries under it are loaded with dlopen, never at start-up: the usage
// text and the provider listing must not pay for loading and initialising them. The headers give
// the types and prototypes; every call goes through a table of pointers filled by dlsym, and the
// library is linked with --no-undefined so that a direct call that slips past the table fails the
// build instead of the first run. The library is never unloaded: GLib's type system cannot be
// torn down.
#pragma once

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <vector>

#include "vault/secret-service/steps.h"  // Paths

namespace secret_service {

// The list keeps its own layout: a few entry points a line.
// clang-format off
#define ORV_VAULT_FUNCTIONS(X)                                                                 \
    X(g_main_context_new) X(g_main_context_unref) X(g_main_context_iteration)                  \
    X(g_main_context_push_thread_default) X(g_main_context_pop_thread_default)                 \
    X(g_timeout_source_new) X(g_source_set_callback) X(g_source_attach) X(g_source_destroy)    \
    X(g_source_unref) X(g_error_free) X(g_error_matches) X(g_error_new_literal)                \
    X(g_set_error_literal) X(g_quark_from_static_string) X(g_hash_table_new)                   \
    X(g_hash_table_insert) X(g_hash_table_lookup) X(g_hash_table_unref) X(g_str_hash)          \
    X(g_str_equal) X(g_list_free) X(g_object_ref) X(g_object_unref)                            \
    X(g_type_register_static_simple) X(g_type_class_ref) X(g_type_class_unref) X(g_socket_get_type) X(g_cancellable_new) X(g_cancellable_cancel)              \
    X(g_task_new) X(g_task_return_error) X(g_task_propagate_pointer)                           \
    X(g_dbus_error_quark) X(g_bus_get) X(g_bus_get_finish)                                     \
    X(g_dbus_connection_set_exit_on_close) X(secret_error_get_quark) X(secret_service_get_type) \
    X(secret_service_open) X(secret_service_open_finish) X(secret_service_store)               \
    X(secret_service_store_finish)                                                             \
    X(secret_service_create_item_dbus_path) X(secret_service_create_item_dbus_path_finish)     \
    X(secret_service_search) X(secret_service_search_finish) X(g_variant_new_array)            \
    X(g_variant_ref_sink)                                                                      \
    X(secret_service_search_for_dbus_paths) X(secret_service_search_for_dbus_paths_finish)     \
    X(secret_service_delete_item_dbus_path) X(secret_service_delete_item_dbus_path_finish)     \
    X(secret_service_unlock_dbus_paths) X(secret_service_unlock_dbus_paths_finish)             \
    X(secret_service_read_alias_dbus_path) X(secret_service_read_alias_dbus_path_finish)       \
    X(secret_collection_new_for_dbus_path) X(secret_collection_new_for_dbus_path_finish)       \
    X(secret_item_new_for_dbus_path) X(secret_item_new_for_dbus_path_finish)                   \
    X(secret_collection_get_locked) X(secret_collection_get_label)                             \
    X(g_dbus_proxy_get_object_path) X(g_dbus_proxy_get_cached_property) X(g_variant_get_objv)  \
    X(g_variant_unref) X(g_free)                                                               \
    X(g_strfreev) X(secret_item_get_attributes)                                                \
    X(secret_item_get_secret) X(secret_item_get_locked)                                        \
    X(secret_value_new) X(secret_value_get) X(secret_value_unref)                               \
    X(secret_service_ensure_session) X(secret_service_ensure_session_finish)                   \
    X(g_dbus_proxy_get_name_owner) X(g_dbus_connection_call) X(g_dbus_connection_call_finish)  \
    X(g_variant_new) X(g_variant_get_child_value) X(g_variant_get_variant)                     \
    X(g_variant_get_type_string) X(g_variant_lookup_value) X(g_variant_get_string)             \
    X(g_variant_get_boolean) X(g_dbus_proxy_get_connection) X(g_dbus_connection_signal_subscribe) \
    X(g_dbus_connection_signal_unsubscribe) X(g_cancellable_is_cancelled) X(g_task_return_pointer) \
    X(g_task_get_cancellable) X(g_main_context_get_thread_default) X(g_variant_get_uint32)     \
    X(g_type_class_peek_parent) X(g_object_set) X(g_dbus_error_get_remote_error)               \
    X(secret_service_get_session_dbus_path)
// clang-format on

struct Api {
#define ORV_DECLARE(name) decltype(&::name) name = nullptr;
    ORV_VAULT_FUNCTIONS(ORV_DECLARE)
#undef ORV_DECLARE
    GType serviceType = 0;    // our service class, which runs prompts as prompt.h says
    GQuark promptDomain = 0;  // the errors a prompt ends with; the code is its Fault
};

// The loaded functions; valid once loadApi has succeeded.
const Api& api();

// Loads libsecret once per process. Returns empty on success, else the reason.
std::string loadApi();

// Owners of the GLib and libsecret objects, released through the loaded functions.

struct ObjectUnref {
    void operator()(gpointer object) const { api().g_object_unref(object); }
};
struct ContextUnref {
    void operator()(GMainContext* context) const { api().g_main_context_unref(context); }
};
struct SourceDestroy {
    void operator()(GSource* source) const {
        api().g_source_destroy(source);
        api().g_source_unref(source);
    }
};
struct ErrorFree {
    void operator()(GError* error) const { api().g_error_free(error); }
};
struct TableUnref {
    void operator()(GHashTable* table) const { api().g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { api().secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const {
        for (GList* l = items; l != nullptr; l = l->next) api().g_object_unref(l->data);
        api().g_list_free(items);
    }
};

using ContextPtr = std::unique_ptr<GMainContext, ContextUnref>;
using SourcePtr = std::unique_ptr<GSource, SourceDestroy>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;
using CancellablePtr = std::unique_ptr<GCancellable, ObjectUnref>;
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using ResultPtr = std::unique_ptr<GAsyncResult, ObjectUnref>;
struct VariantUnref {
    void operator()(GVariant* variant) const { api().g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Takes a NULL-ended array of paths that GLib handed out.
Paths takePaths(gchar** paths);

}  // namespace secret_service
