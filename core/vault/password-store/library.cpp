#include "vault/password-store/library.h"

#include <signal.h>

#include <cstddef>
#include <mutex>

#include "platform/library_loader_posix.h"

namespace password_store {
namespace {

constexpr const char* kLibrary = "libgpgme.so.11";
// gpgme_op_encrypt_ext_start, which takes the keys as .gpg-id names them, came with 1.11.
constexpr const char* kLeastVersion = "1.11.0";

Api gApi;  // filled once, by loadApi

}  // namespace

const Api& api() { return gApi; }

std::string loadApi() {
    static std::once_flag once;
    static std::string failure;
    return library_loader::loadOnce(
        once, failure, "the GnuPG library", kLibrary, "libgpgme11",
        [](library_loader::Loader& loader) {
            Api loaded;
#define ORV_LOAD(name) \
    if (!loader.find(loaded.name, #name)) return;
            ORV_GPGME_FUNCTIONS(ORV_LOAD)
#undef ORV_LOAD
            // GPGME must be told its least version before anything else; it sets itself up then.
            // (What the header's gpgme_check_version macro calls, with its check of the layout.)
            // Setting up, it ignores SIGPIPE for the whole process: the one change of a signal's
            // disposition that the library makes, for that moment. The program's own handling is
            // put back; each operation blocks SIGPIPE on its thread instead (crypto.cpp).
            struct sigaction before;
            ::sigaction(SIGPIPE, nullptr, &before);
            const char* version = loaded.gpgme_check_version_internal(
                kLeastVersion, offsetof(struct _gpgme_signature, validity));
            ::sigaction(SIGPIPE, &before, nullptr);
            if (version == nullptr)
                return loader.fail(std::string("the GnuPG library ") + kLibrary +
                                   " is older than " + kLeastVersion +
                                   "; install a current libgpgme11.");
            gApi = loaded;
        });
}

std::string errorText(gpgme_error_t error) {
    char text[256] = {};
    api().gpgme_strerror_r(error, text, sizeof text);
    return text;
}

}  // namespace password_store
