// Reading the administrator's policy file, once per run.
#include "policy/policy.h"

#include <gtest/gtest.h>

#include "policy/once_per_run.h"

namespace {

// The functions a text turns off, or nothing when it cannot be understood.
std::optional<std::set<int>> offOf(std::string_view text, PolicyFault* fault = nullptr) {
    const auto policy = parsePolicy(text, fault);
    if (!policy) return std::nullopt;
    return policy->off;
}

struct PolicyCase {
    const char* text;
    std::optional<std::set<int>> off;  // nothing: the file cannot be understood
};

TEST(PolicyFile, TurnsOffWhatItSetsToZeroAndRefusesWhatItCannotParse) {
    const std::vector<PolicyCase> cases = {
        {"", std::set<int>{}},
        {"# nothing turned off\n\n", std::set<int>{}},
        {"4301 = 0\n", std::set<int>{4301}},
        {"4301=0", std::set<int>{4301}},
        {"  4301\t=  0  # the logon command\r\n", std::set<int>{4301}},
        {"4301 = 1\n", std::set<int>{}},
        {"4301 = 0\n4301 = 1\n", std::set<int>{}},
        {"4301 = 0\n17 = 0\n", std::set<int>{17, 4301}},
        {"4301 = 00\n", std::set<int>{4301}},
        {"4301\n", std::nullopt},
        {"4301 = \n", std::nullopt},
        {"= 0\n", std::nullopt},
        {"4301 = off\n", std::nullopt},
        {"-4301 = 0\n", std::nullopt},
        {"4301 = 0 = 0\n", std::nullopt},
        {"99999999999 = 0\n", std::nullopt},
        {"4301 = 0\nrubbish\n", std::nullopt},
        // A byte-order mark (EF BB BF, in octal: an octal escape ends after three digits) opens
        // the file only: anywhere else it is part of a line.
        {"\357\273\2774301 = 0\n", std::set<int>{4301}},
        {"\357\273\277# saved with a byte-order mark\n", std::set<int>{}},
        {"\357\273\277", std::set<int>{}},
        {"\357\273\277\357\273\2774301 = 0\n", std::nullopt},
        {"17 = 1\n\357\273\2774301 = 0\n", std::nullopt},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(offOf(c.text), c.off);
    }
}

struct FaultCase {
    const char* text;
    std::size_t line;
    const char* what;
};

// What the system log gets: the first line that cannot be parsed, counted from 1 with blank and
// comment lines included, and what is wrong with it.
TEST(PolicyFile, NamesTheFirstLineThatCannotBeParsedAndWhy) {
    const char* const noEquals = "the line is not of the form NUMBER = VALUE";
    const char* const badNumber =
        "the function number before \"=\" is not a decimal number of at most 9 digits";
    const char* const badValue =
        "the value after \"=\" is not a decimal number of at most 9 digits";
    const char* const badVault =
        "the vault after \"vault =\" is neither password-store nor secret-service";
    const std::vector<FaultCase> cases = {
        {"4301 = O\n", 1, badValue},
        {"4301: 0\n", 1, noEquals},
        {"# off\n\n4301 = 0\n4302 = off\n4303\n", 4, badValue},
        {"\357\273\2774301 = 1\r\n-1 = 0\r\n", 2, badNumber},
        {"= 0", 1, badNumber},
        {"1 = 0\n2 = 0\n3 = 0\n4 = 0\n5 = 0\n6 = 0\n7 = 0\n8 = 0\n9 = 0\n10 = 0\nx", 11, noEquals},
        {"4301 = 1\nvault = rubbish\n", 2, badVault},
        {"vault = pass\n", 1, badVault},
        {"vault =\n", 1, badVault},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.text);
        PolicyFault fault;
        EXPECT_EQ(offOf(c.text, &fault), std::nullopt);
        EXPECT_EQ(fault.line, c.line);
        EXPECT_EQ(fault.what, c.what);
    }
}

struct PinCase {
    const char* text;
    std::optional<VaultKind> vault;
    std::set<int> off;
};

// The line "vault = NAME" pins the vault for every user, among the policy's own lines.
TEST(PolicyFile, PinsTheVaultItNames) {
    const auto store = VaultKind::PasswordStore;
    const auto service = VaultKind::SecretService;
    const std::vector<PinCase> cases = {
        {"4301 = 0\nvault = password-store\n", store, {4301}},
        {"vault = password-store\n4301 = 0\n", store, {4301}},
        {"vault = secret-service\n", service, {}},
        {"  vault\t= password-store  # every user\r\n", store, {}},
        {"vault = secret-service\nvault = password-store\n", store, {}},
        {"\357\273\277vault = password-store\n", store, {}},
        {"4301 = 0\n", std::nullopt, {4301}},
        {"", std::nullopt, {}},
    };
    for (const PinCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto policy = parsePolicy(c.text);
        ASSERT_TRUE(policy.has_value());
        EXPECT_EQ(policy->vault, c.vault);
        EXPECT_EQ(policy->off, c.off);
    }
}

// Asks for the policy in runs of a program (0: no run) and how many reads they take in all: one
// per run however often it asks, and one per ask outside a run, so that nothing read in one run
// is kept for the next.
TEST(PolicyFile, IsReadOncePerRunAndAnewInTheNext) {
    struct Asks {
        std::vector<unsigned long long> runs;
        int reads;
    };
    const std::vector<Asks> cases = {
        {{1, 1, 1}, 1}, {{1, 1, 2, 2}, 2}, {{1, 2, 1}, 3}, {{0, 0}, 2}, {{3, 0, 3}, 3},
    };
    for (const Asks& c : cases) {
        OncePerRun<int> policy;
        int reads = 0;
        for (const unsigned long long run : c.runs) {
            const int read = policy.get(run, [&reads] { return ++reads; });
            EXPECT_EQ(read, reads) << "a run got what an earlier read gave";
        }
        EXPECT_EQ(reads, c.reads);
    }
}

}  // namespace
