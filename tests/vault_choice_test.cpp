// Reading the choice of the Linux vault from the user's vault.conf (the policy file's own line
// is read with the policy: policy_test.cpp).
#include "vault/vault_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "policy/policy.h"

namespace {

struct ChoiceCase {
    const char* text;
    bool ok;
    std::optional<VaultKind> kind;
    const char* error;  // the start of the error, when not ok
};

TEST(VaultChoice, ReadsTheVaultLineAndRefusesWhatItCannotUnderstand) {
    const auto store = VaultKind::PasswordStore;
    const auto service = VaultKind::SecretService;
    const std::vector<ChoiceCase> cases = {
        {"", true, std::nullopt, ""},
        {"# nothing chosen\n\n", true, std::nullopt, ""},
        {"vault = password-store\n", true, store, ""},
        {"vault=secret-service", true, service, ""},
        {"  vault\t=  password-store  # headless\r\n", true, store, ""},
        {"vault = password-store\nvault = secret-service\n", true, service, ""},
        {"vault = pass\n", false, std::nullopt, "line 1 names a vault"},
        {"vault = Password-Store\n", false, std::nullopt, "line 1 names a vault"},
        {"vault =\n", false, std::nullopt, "line 1 names a vault"},
        {"vault\n", false, std::nullopt, "line 1 names a vault"},
        {"# a comment\nvault password-store\n", false, std::nullopt, "line 2 is not of the form"},
        {"vault = password-store\nstore = /tmp\n", false, std::nullopt,
         "line 2 is not of the form"},
        {"4301 = 0\n", false, std::nullopt, "line 1 is not of the form"},
        // Saved by an editor that writes a byte-order mark first: only there is it no part of a
        // line.
        {"\357\273\277vault = password-store\n", true, store, ""},
        {"# chosen\n\357\273\277vault = password-store\n", false, std::nullopt,
         "line 2 is not of the form"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.text);
        const VaultSetting setting = parseVaultSetting(c.text);
        EXPECT_EQ(setting.ok, c.ok);
        EXPECT_EQ(setting.kind, c.kind);
        EXPECT_EQ(setting.error.rfind(c.error, 0), 0u) << setting.error;
    }
}

TEST(VaultChoice, TheUsersFileIsWhereXdgConfigHomePutsItElseUnderHome) {
    const struct {
        const char* config;
        const char* home;
        const char* path;
    } cases[] = {
        {"/srv/conf", "/home/u", "/srv/conf/orvane/vault.conf"},
        {"/srv/conf", nullptr, "/srv/conf/orvane/vault.conf"},
        {nullptr, "/home/u", "/home/u/.config/orvane/vault.conf"},
        {"", "/home/u", "/home/u/.config/orvane/vault.conf"},
        {"relative/conf", "/home/u", "/home/u/.config/orvane/vault.conf"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.path, userVaultConfPath(c.config, c.home))
            << (c.config ? c.config : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

// The user's file and the administrator's both know every vault of the table by its one name,
// and their refusals list every one of them.
TEST(VaultChoice, EveryVaultOfTheTableIsKnownAlikeToTheUsersFileAndThePolicy) {
    ASSERT_EQ(std::size(kVaultKinds), 2u);
    EXPECT_EQ(vaultNameList("\"", "\"", " nor "), "\"password-store\" nor \"secret-service\"");
    const std::string refusedByUser = parseVaultSetting("vault = pass\n").error;
    PolicyFault fault;
    EXPECT_FALSE(parsePolicy("vault = pass\n", &fault));
    for (const VaultKindName& vault : kVaultKinds) {
        const std::string line = "vault = " + std::string(vault.name) + "\n";
        SCOPED_TRACE(line);
        EXPECT_EQ(parseVaultSetting(line).kind, vault.kind);
        const auto policy = parsePolicy(line);
        ASSERT_TRUE(policy);
        EXPECT_EQ(policy->vault, vault.kind);
        EXPECT_NE(refusedByUser.find("\"" + std::string(vault.name) + "\""), std::string::npos)
            << refusedByUser;
        EXPECT_NE(fault.what.find(vault.name), std::string::npos) << fault.what;
    }
    EXPECT_EQ(vaultNamed("Secret-Service"), std::nullopt);
}

}  // namespace
