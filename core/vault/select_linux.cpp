// The choice of the Linux vault, made when the first default-logon operation runs: the
// administrator's policy file pins it for every user; otherwise the user's vault.conf chooses;
// otherwise the Secret Service keeps the logons. A file that is there but cannot be read or
// understood makes every operation fail with the reason: quietly keeping the logons in the other
// vault would store them where the user does not look for them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/handles_posix.h"
#include "vault/vault.h"
#include "vault/vault_choice.h"

#ifndef ORV_POLICY_FILE
#error "ORV_POLICY_FILE must name the policy file"
#endif

namespace {

// Both files are a few lines; anything this large is not one.
constexpr std::size_t kFileLimit = 64 * 1024;

class UnusableVault final : public Vault {
public:
    explicit UnusableVault(std::string reason) : reason_(std::move(reason)) {}
    StoreResult store(std::string_view, std::string_view, std::string_view) override { return fail(); }
    StoreResult lookup(std::string_view, std::optional<DefaultLogon>& logon) override {
        logon.reset();
        return fail();
    }
    StoreResult remove(std::string_view) override { return fail(); }
    StoreResult removeAll() override { return fail(); }

private:
    StoreResult fail() const { return StoreResult::failure(reason_); }
    std::string reason_;
};

enum class Read { Absent, Done, Failed };

Read readSmallFile(const std::string& path, std::string& text, std::string& reason) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return Read::Absent;
        reason = path + " cannot be read (" + std::strerror(errno) + ")";
        return Read::Failed;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0) return Read::Done;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = path + " cannot be read (" + std::strerror(errno) + ")";
            return Read::Failed;
        }
        if (text.size() + static_cast<std::size_t>(got) > kFileLimit) {
            reason = path + " is too large to be a configuration file";
            return Read::Failed;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

std::unique_ptr<Vault> make(VaultKind kind) {
    return kind == VaultKind::PasswordStore ? makePasswordStoreVault() : makeSecretServiceVault();
}

// The user's file: ${XDG_CONFIG_HOME:-$HOME/.config}/orvane/vault.conf. A relative
// XDG_CONFIG_HOME counts as unset, as the XDG base directories say.
std::string userFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/orvane/vault.conf";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return std::string();
    return std::string(home) + "/.config/orvane/vault.conf";
}

}  // namespace

std::unique_ptr<Vault> makePlatformVault() {
    std::string text, reason;
    switch (readSmallFile(ORV_POLICY_FILE, text, reason)) {
    case Read::Failed:
        return std::make_unique<UnusableVault>("the administrator's policy file " + reason);
    case Read::Done: {
        const VaultSetting pinned = parseVaultSetting(text, true);
        if (!pinned.ok)
            return std::make_unique<UnusableVault>("the administrator's policy file " +
                                                   std::string(ORV_POLICY_FILE) + ": " + pinned.error);
        if (pinned.kind) return make(*pinned.kind);
        break;
    }
    case Read::Absent:
        break;
    }

    const std::string path = userFile();
    text.clear();
    switch (path.empty() ? Read::Absent : readSmallFile(path, text, reason)) {
    case Read::Failed:
        return std::make_unique<UnusableVault>("the vault configuration " + reason +
                                               "; make it readable or remove it");
    case Read::Done: {
        const VaultSetting chosen = parseVaultSetting(text, false);
        if (!chosen.ok)
            return std::make_unique<UnusableVault>(
                "the vault configuration " + path + " cannot be understood: " + chosen.error +
                "; write vault = password-store or vault = secret-service, or remove the file");
        if (chosen.kind) return make(*chosen.kind);
        break;
    }
    case Read::Absent:
        break;
    }
    return makeSecretServiceVault();
}
