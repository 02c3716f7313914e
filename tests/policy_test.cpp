// Reading the administrator's policy file.
#include <gtest/gtest.h>

#include "policy/policy.h"

namespace {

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
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePolicy(c.text), c.off);
    }
}

}  // namespace
