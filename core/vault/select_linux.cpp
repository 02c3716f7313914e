// The choice of the Linux vault, made when the first default-logon operation runs: the
// administrator's policy file pins it for every user; otherwise the user's vault.conf chooses;
// otherwise the Secret Service keeps the logons. A file that is there but cannot be read or
// understood makes every operation fail with the reason: quietly keeping the logons in the other
// vault would store them where the user does not look for them.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/small_file_posix.h"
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
    StoreResult store(std::string_view, std::string_view, std::string_view) override {
        return fail();
    }
    StoreResult lookup(std::string_view, std::optional<DefaultLogon>& logon) override {
        logon.reset();
        return fail();
    }
    StoreResult remove(std::string_view) override { return fail(); }
    StoreResult removeAll() override { return fail(); }

private:
    StoreResult fail() const { return StoreResult::failure(asSentence(reason_)); }
    std::string reason_;
};

// A file saved by an editor that writes a byte-order mark first: the mark is no part of line 1.
std::string_view withoutMark(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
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
    // The policy is read as the policy itself reads it: what turns the command off there
    // leaves no vault to use here.
    const SmallFileRead policy = readSmallFile(ORV_POLICY_FILE, kFileLimit);
    if (policy.result != SmallFile::Absent && policy.result != SmallFile::Read)
        return std::make_unique<UnusableVault>("the administrator's policy file " +
                                               std::string(ORV_POLICY_FILE) + " " +
                                               smallFileFault(policy, kFileLimit));
    if (policy.result == SmallFile::Read) {
        const VaultSetting pinned = parseVaultSetting(withoutMark(policy.text), true);
        if (!pinned.ok)
            return std::make_unique<UnusableVault>("the administrator's policy file " +
                                                   std::string(ORV_POLICY_FILE) + ": " +
                                                   pinned.error);
        if (pinned.kind) return make(*pinned.kind);
    }

    const std::string path = userFile();
    if (path.empty()) return makeSecretServiceVault();
    const SmallFileRead user = readSmallFile(path, kFileLimit);
    switch (user.result) {
        case SmallFile::Absent:
            return makeSecretServiceVault();
        case SmallFile::Unopenable:
        case SmallFile::Unreadable:
            return std::make_unique<UnusableVault>("the vault configuration " + path + " " +
                                                   smallFileFault(user, kFileLimit) +
                                                   "; make it readable or remove it");
        case SmallFile::NotRegular:
            return std::make_unique<UnusableVault>("the vault configuration " + path + " " +
                                                   smallFileFault(user, kFileLimit) +
                                                   "; put the file itself there, or remove it");
        case SmallFile::TooLarge:
            return std::make_unique<UnusableVault>(
                "the vault configuration " + path + " " + smallFileFault(user, kFileLimit) +
                ", which no vault configuration is; write vault = password-store or "
                "vault = secret-service in it, or remove it");
        case SmallFile::Read:
            break;
    }
    const VaultSetting chosen = parseVaultSetting(withoutMark(user.text), false);
    if (!chosen.ok)
        return std::make_unique<UnusableVault>(
            "the vault configuration " + path + " cannot be understood: " + chosen.error +
            "; write vault = password-store or vault = secret-service, or remove the file");
    if (chosen.kind) return make(*chosen.kind);
    return makeSecretServiceVault();
}
