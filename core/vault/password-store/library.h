// GPGME, GnuPG's library for programs, loaded when the first password-store operation runs.
//
// As with the Secret Service's client library, nothing is linked: the usage text and the
// provider listing must not pay for loading it, and a machine without it still runs every other
// command. The header gives the types and prototypes; every call goes through a table of
// pointers filled by dlsym (the library is linked with --no-undefined, so a direct call fails the
// build). The library is never unloaded.
#pragma once

#include <gpgme.h>

#include <memory>
#include <string>

namespace password_store {

// The list keeps its own layout: a few entry points a line.
// clang-format off
#define ORV_GPGME_FUNCTIONS(X)                                                                 \
    X(gpgme_check_version_internal) X(gpgme_new) X(gpgme_release) X(gpgme_set_protocol)                 \
    X(gpgme_set_armor) X(gpgme_set_pinentry_mode) X(gpgme_data_new)                            \
    X(gpgme_data_new_from_mem) X(gpgme_data_new_from_cbs) X(gpgme_data_release)                \
    X(gpgme_data_release_and_get_mem) X(gpgme_free) X(gpgme_op_encrypt_ext_start)              \
    X(gpgme_op_encrypt_result) X(gpgme_op_decrypt_start) X(gpgme_wait) X(gpgme_cancel)         \
    X(gpgme_op_verify_start) X(gpgme_op_verify_result) X(gpgme_get_key) X(gpgme_key_unref)      \
    X(gpgme_strerror_r) X(gpgme_engine_check_version)
// clang-format on

struct Api {
#define ORV_DECLARE(name) decltype(&::name) name = nullptr;
    ORV_GPGME_FUNCTIONS(ORV_DECLARE)
#undef ORV_DECLARE
};

// The loaded functions; valid once loadApi has succeeded.
const Api& api();

// Loads GPGME once per process. Returns empty on success, else the reason.
std::string loadApi();

// GPGME's text for an error code, in the C locale's words.
std::string errorText(gpgme_error_t error);

struct ContextRelease {
    void operator()(gpgme_ctx_t context) const { api().gpgme_release(context); }
};
struct DataRelease {
    void operator()(gpgme_data_t data) const { api().gpgme_data_release(data); }
};
using ContextPtr = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextRelease>;
using DataPtr = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataRelease>;

}  // namespace password_store
