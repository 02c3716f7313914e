#include "vault/password-store/crypto.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "orvshared/standard_streams_posix.h"
#include "vault/bound.h"
#include "vault/password-store/library.h"
#include "vault/password-store/store_rules.h"

namespace password_store {
namespace {

// An entry of ours holds a password of at most 256 bytes; anything much larger is not one.
constexpr std::size_t kEntryLimit = 4096;

constexpr const char* kAgentHint =
    "check that gpg-agent is running and not stopped (gpgconf --launch gpg-agent)";

using Clock = std::chrono::steady_clock;

// GnuPG may end before it has read all that GPGME writes to it; the write must then fail, not end
// the process by SIGPIPE. GPGME writes on the calling thread, within the operation: SIGPIPE is
// blocked there while it runs, and one that a write raised is taken before the mask is put back.
// No disposition changes, so the program's own handling of SIGPIPE stays as it was.
class PipeSignalBlocked {
public:
    PipeSignalBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE that was blocked or pending before is the program's, and stays.
        ours_ = sigismember(&before_, SIGPIPE) == 0 && sigismember(&pending, SIGPIPE) == 0;
    }
    ~PipeSignalBlocked() {
        const struct timespec now {};
        if (ours_)
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PipeSignalBlocked(const PipeSignalBlocked&) = delete;
    PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;

private:
    sigset_t pipe_;
    sigset_t before_;
    bool ours_ = false;
};

// Runs the started operation of `context` until it ends or the bound passes; then it is
// cancelled. gpgme_wait without hanging looks at GnuPG's pipes for a moment and returns.
gpgme_error_t finish(gpgme_ctx_t context, bool& timedOut) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kVaultBoundMs);
    timedOut = false;
    for (;;) {
        gpgme_error_t status = 0;
        if (api().gpgme_wait(context, &status, 0) == context) return status;
        if (status != 0) return status;
        if (Clock::now() >= deadline) {
            timedOut = true;
            api().gpgme_cancel(context);
            return gpgme_error(GPG_ERR_TIMEOUT);
        }
    }
}

// A context for OpenPGP, binary output, and no prompt: GnuPG's agent is told to cancel at once
// whatever would need one.
bool openContext(ContextPtr& context, std::string& reason) {
    // GPGME's pipes to gpg take the lowest free numbers: where a program of the suite runs with a
    // standard stream closed, they would land there and gpg would read or write them as its own.
    openClosedStandardStreams();
    if (std::string failure = loadApi(); !failure.empty()) {
        reason = failure;
        return false;
    }
    gpgme_ctx_t raw = nullptr;
    gpgme_error_t error = api().gpgme_new(&raw);
    context.reset(raw);
    if (error == 0) error = api().gpgme_set_protocol(raw, GPGME_PROTOCOL_OpenPGP);
    if (error == 0) error = api().gpgme_set_pinentry_mode(raw, GPGME_PINENTRY_MODE_CANCEL);
    // GPGME finds no version of a gpg that is not there or cannot be run; it would only fail
    // later, with "Unsupported protocol" or no output at all.
    if (error == 0) error = api().gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP);
    if (error != 0) {
        const gpgme_err_code_t code = gpgme_err_code(error);
        reason = code == GPG_ERR_INV_ENGINE || code == GPG_ERR_UNSUPPORTED_PROTOCOL
                     ? std::string(
                           "GnuPG's program gpg is missing or cannot be run; install it "
                           "(Debian package gpg)")
                     : "GnuPG could not be set up (" + errorText(error) + ")";
        return false;
    }
    api().gpgme_set_armor(raw, 0);
    return true;
}

// The output of a decryption: written into a buffer of fixed capacity, never reallocated, so
// that no copy of the password is left behind in freed memory.
struct SecretSink {
    char bytes[kEntryLimit];
    std::size_t size = 0;
    bool overflow = false;
    ~SecretSink() { orvcore::wipeSecret(bytes, sizeof bytes); }
};

ssize_t sinkWrite(void* handle, const void* buffer, size_t size) {
    auto* sink = static_cast<SecretSink*>(handle);
    if (size > sizeof sink->bytes - sink->size) {
        sink->overflow = true;
        errno = ENOSPC;
        return -1;
    }
    std::memcpy(sink->bytes + sink->size, buffer, size);
    sink->size += size;
    return static_cast<ssize_t>(size);
}

}  // namespace

bool encryptTo(const std::vector<std::string>& keys, const std::string& idFile,
               std::string_view password, std::string& cipher, std::string& reason) {
    const PipeSignalBlocked blocked;
    ContextPtr context;
    if (!openContext(context, reason)) return false;
    std::string recipients;
    for (const std::string& key : keys) recipients += key + '\n';

    gpgme_data_t raw = nullptr;
    // No copy: GnuPG reads the password from our buffer.
    gpgme_error_t error = api().gpgme_data_new_from_mem(&raw, password.data(), password.size(), 0);
    const DataPtr plain(raw);
    raw = nullptr;
    if (error == 0) error = api().gpgme_data_new(&raw);
    DataPtr encrypted(raw);
    bool timedOut = false;
    if (error == 0)
        error = api().gpgme_op_encrypt_ext_start(context.get(), nullptr, recipients.c_str(),
                                                 GPGME_ENCRYPT_NO_ENCRYPT_TO, plain.get(),
                                                 encrypted.get());
    if (error == 0) error = finish(context.get(), timedOut);
    if (timedOut) {
        reason =
            "GnuPG did not encrypt the password within " + vaultBoundText() + "; " + kAgentHint;
        return false;
    }
    if (error != 0) {
        const gpgme_encrypt_result_t result = api().gpgme_op_encrypt_result(context.get());
        const gpgme_invalid_key_t invalid =
            result != nullptr ? result->invalid_recipients : nullptr;
        if (invalid != nullptr || gpgme_err_code(error) == GPG_ERR_UNUSABLE_PUBKEY ||
            gpgme_err_code(error) == GPG_ERR_NO_PUBKEY) {
            const std::string which = invalid != nullptr && invalid->fpr != nullptr
                                          ? std::string(" ") + invalid->fpr
                                          : "";
            const gpgme_error_t cause = invalid != nullptr ? invalid->reason : error;
            reason = "the key" + which + " that " + idFile + " names cannot be used to encrypt (" +
                     errorText(cause) +
                     "); name a key with an encryption subkey that is valid and trusted: pass init "
                     "KEYID";
        } else {
            reason = "GnuPG could not encrypt the password (" + errorText(error) + ")";
        }
        return false;
    }
    size_t size = 0;
    char* bytes = api().gpgme_data_release_and_get_mem(encrypted.release(), &size);
    if (bytes == nullptr || size == 0) {
        if (bytes != nullptr) api().gpgme_free(bytes);
        reason = "GnuPG gave no encrypted password";
        return false;
    }
    cipher.assign(bytes, size);
    api().gpgme_free(bytes);
    return true;
}

bool goodSigners(const std::string& text, const std::string& signature,
                 std::vector<std::string>& signers, std::string& reason) {
    signers.clear();
    const PipeSignalBlocked blocked;
    ContextPtr context;
    if (!openContext(context, reason)) return false;
    gpgme_data_t raw = nullptr;
    gpgme_error_t error =
        api().gpgme_data_new_from_mem(&raw, signature.data(), signature.size(), 0);
    const DataPtr signatureData(raw);
    raw = nullptr;
    if (error == 0) error = api().gpgme_data_new_from_mem(&raw, text.data(), text.size(), 0);
    const DataPtr signedData(raw);
    bool timedOut = false;
    if (error == 0)
        error = api().gpgme_op_verify_start(context.get(), signatureData.get(), signedData.get(),
                                            nullptr);
    if (error == 0) error = finish(context.get(), timedOut);
    if (timedOut) {
        reason = "GnuPG did not check the signature within " + vaultBoundText() + "; " + kAgentHint;
        return false;
    }
    // No signature in the file at all is a bad signature, not a failure of GnuPG.
    if (error != 0 && gpgme_err_code(error) != GPG_ERR_NO_DATA &&
        gpgme_err_code(error) != GPG_ERR_BAD_SIGNATURE) {
        reason = "GnuPG could not check the signature (" + errorText(error) + ")";
        return false;
    }
    const gpgme_verify_result_t result = api().gpgme_op_verify_result(context.get());
    for (gpgme_signature_t sig = result != nullptr ? result->signatures : nullptr; sig != nullptr;
         sig = sig->next) {
        if (gpgme_err_code(sig->status) != GPG_ERR_NO_ERROR || sig->fpr == nullptr) continue;
        signers.emplace_back(sig->fpr);
        gpgme_key_t key = nullptr;
        if (api().gpgme_get_key(context.get(), sig->fpr, &key, 0) == 0 && key != nullptr) {
            if (key->fpr != nullptr) signers.emplace_back(key->fpr);
            api().gpgme_key_unref(key);
        }
    }
    return true;
}

bool decryptEntry(const std::string& cipher, SecretString& password, bool& blankFirstLine,
                  std::string& reason) {
    const PipeSignalBlocked blocked;
    ContextPtr context;
    if (!openContext(context, reason)) return false;
    gpgme_data_t raw = nullptr;
    gpgme_error_t error = api().gpgme_data_new_from_mem(&raw, cipher.data(), cipher.size(), 0);
    const DataPtr encrypted(raw);
    auto sink = std::make_unique<SecretSink>();
    gpgme_data_cbs callbacks{};
    callbacks.write = sinkWrite;
    raw = nullptr;
    if (error == 0) error = api().gpgme_data_new_from_cbs(&raw, &callbacks, sink.get());
    const DataPtr plain(raw);
    bool timedOut = false;
    if (error == 0)
        error = api().gpgme_op_decrypt_start(context.get(), encrypted.get(), plain.get());
    if (error == 0) error = finish(context.get(), timedOut);
    if (timedOut) {
        reason = "GnuPG did not decrypt the default logon within " + vaultBoundText() + "; " +
                 kAgentHint;
        return false;
    }
    if (sink->overflow) {
        reason = "the entry holds more than " + std::to_string(kEntryLimit) +
                 " bytes, so it is not a default logon; set the logon again";
        return false;
    }
    switch (gpgme_err_code(error)) {
        case GPG_ERR_NO_ERROR: {
            const std::size_t length = passwordLength(sink->bytes, sink->size);
            password.assign(sink->bytes, length);
            blankFirstLine = length == 0 && sink->size > 0;
            return true;
        }
        case GPG_ERR_NO_SECKEY:
            reason = "no secret key of this user can decrypt the default logon (" +
                     errorText(error) +
                     "); import the secret key of a key that .gpg-id names, or " + kAgentHint;
            return false;
        case GPG_ERR_CANCELED:
        case GPG_ERR_FULLY_CANCELED:
        case GPG_ERR_BAD_PASSPHRASE:
        case GPG_ERR_NO_PIN_ENTRY:
        case GPG_ERR_NO_PASSPHRASE:
            reason =
                "the secret key needs its passphrase, and this command cannot answer the prompt "
                "for it; unlock the key in gpg-agent first (for example with pass show), or use a "
                "key without a passphrase";
            return false;
        default:
            reason = "GnuPG could not decrypt the default logon (" + errorText(error) + "); " +
                     kAgentHint;
            return false;
    }
}

}  // namespace password_store
