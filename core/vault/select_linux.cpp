// The choice of the Linux vault, made when the first default-logon operation runs: the
// administrator's policy file pins it for every user; otherwise the user's vault.conf chooses;
// otherwise the Secret Service keeps the logons. A file that is there but cannot be read or
// understood makes every operation fail with the reason: quietly keeping the logons in the other
// vault would store them where the user does not look for them.
#include "vault/select_linux.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/small_file_posix.h"
#include "policy/policy_file.h"
#include "vault/vault_choice.h"

namespace {

// The user's file is a few lines; anything this large is not one.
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

std::unique_ptr<Vault> make(VaultKind kind) {
    switch (kind) {
#define ORV_VAULT_FACTORY(name, kind, factory) \
    case VaultKind::kind:                      \
        return factory();
        ORV_LINUX_VAULTS(ORV_VAULT_FACTORY)
#undef ORV_VAULT_FACTORY
    }
    return nullptr;
}

// The line that names a vault, as the hints give it: "vault = A or vault = B".
std::string vaultLines() { return vaultNameList("vault = ", "", " or "); }

// The user's file: ${XDG_CONFIG_HOME:-$HOME/.config}/orvane/vault.conf.
std::string userFile() { return userVaultConfPath(); }

}  // namespace

std::unique_ptr<Vault> makePlatformVault() {
    // The policy of this run, as the availability of the command was read from it: a file
    // that turns everything off there leaves no vault to use here.
    const PolicyRead policy = policyOfRun();
    const std::string policyFile =
        std::string("the administrator's policy file ") + policyFilePath();
    if (policy.file.result != SmallFile::Absent && policy.file.result != SmallFile::Read)
        return std::make_unique<UnusableVault>(policyFile + " " +
                                               smallFileFault(policy.file, kPolicyFileLimit));
    if (policy.file.result == SmallFile::Read) {
        if (!policy.content)
            return std::make_unique<UnusableVault>(policyFile + " cannot be understood: line " +
                                                   std::to_string(policy.fault.line) + ": " +
                                                   policy.fault.what);
        if (policy.content->vault) return make(*policy.content->vault);
    }

    const std::string path = userFile();
    if (path.empty()) return make(kDefaultVault);
    const SmallFileRead user = readSmallFile(path, kFileLimit);
    switch (user.result) {
        case SmallFile::Absent:
            return make(kDefaultVault);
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
            return std::make_unique<UnusableVault>("the vault configuration " + path + " " +
                                                   smallFileFault(user, kFileLimit) +
                                                   ", which no vault configuration is; write " +
                                                   vaultLines() + " in it, or remove it");
        case SmallFile::Read:
            break;
    }
    const VaultSetting chosen = parseVaultSetting(user.text);
    if (!chosen.ok)
        return std::make_unique<UnusableVault>("the vault configuration " + path +
                                               " cannot be understood: " + chosen.error +
                                               "; write " + vaultLines() + ", or remove the file");
    return make(chosen.kind ? *chosen.kind : kDefaultVault);
}
