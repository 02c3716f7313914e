// Reading the choice of the Linux vault from the user's vault.conf and the policy file.
#include "vault/vault_choice.h"

#include <gtest/gtest.h>

#include "policy/policy.h"

namespace {

struct ChoiceCase {
    const char* text;
    bool amongOthers;
    bool ok;
    std::optional<VaultKind> kind;
    const char* error;  // the start of the error, when not ok
};

TEST(VaultChoice, ReadsTheVaultLineAndRefusesWhatItCannotUnderstand) {
    const auto store = VaultKind::PasswordStore;
    const auto service = VaultKind::SecretService;
    const std::vector<ChoiceCase> cases = {
        {"", false, true, std::nullopt, ""},
        {"# nothing chosen\n\n", false, true, std::nullopt, ""},
        {"vault = password-store\n", false, true, store, ""},
        {"vault=secret-service", false, true, service, ""},
        {"  vault\t=  password-store  # headless\r\n", false, true, store, ""},
        {"vault = password-store\nvault = secret-service\n", false, true, service, ""},
        {"vault = pass\n", false, false, std::nullopt, "line 1 names a vault"},
        {"vault = Password-Store\n", false, false, std::nullopt, "line 1 names a vault"},
        {"vault =\n", false, false, std::nullopt, "line 1 names a vault"},
        {"vault\n", false, false, std::nullopt, "line 1 names a vault"},
        {"# a comment\nvault password-store\n", false, false, std::nullopt,
         "line 2 is not of the form"},
        {"vault = password-store\nstore = /tmp\n", false, false, std::nullopt,
         "line 2 is not of the form"},
        {"4301 = 0\n", false, false, std::nullopt, "line 1 is not of the form"},
        // In the policy file the numbered lines are the policy's own.
        {"4301 = 0\nvault = password-store\n", true, true, store, ""},
        {"4301 = 0\n", true, true, std::nullopt, ""},
        {"4301 = 1\nvault = rubbish\n", true, false, std::nullopt, "line 2 names a vault"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.text);
        const VaultSetting setting = parseVaultSetting(c.text, c.amongOthers);
        EXPECT_EQ(setting.ok, c.ok);
        EXPECT_EQ(setting.kind, c.kind);
        EXPECT_EQ(setting.error.rfind(c.error, 0), 0u) << setting.error;
    }
}

TEST(VaultChoice, ThePolicyFileTakesAVaultLineAndRefusesAnUnknownVault) {
    EXPECT_EQ(parsePolicy("vault = password-store\n4301 = 0\n"), std::set<int>{4301});
    EXPECT_EQ(parsePolicy("vault = secret-service\n"), std::set<int>{});
    EXPECT_EQ(parsePolicy("vault = pass\n"), std::nullopt);
    EXPECT_EQ(parsePolicy("vault =\n"), std::nullopt);
}

}  // namespace
