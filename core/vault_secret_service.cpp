// Linux vault: the freedesktop Secret Service.
#include "vault.h"

namespace {

class SecretServiceVault final : public Vault {
public:
    StoreResult store(std::string_view, std::string_view, std::string_view) override { return notYet(); }
    StoreResult lookup(std::string_view, std::optional<DefaultLogon>&) override { return notYet(); }
    StoreResult remove(std::string_view) override { return notYet(); }
    StoreResult removeAll() override { return notYet(); }

private:
    static StoreResult notYet() { return StoreResult::failure("the Secret Service is not reachable"); }
};

}  // namespace

std::unique_ptr<Vault> makePlatformVault() { return std::make_unique<SecretServiceVault>(); }
