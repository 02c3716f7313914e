// The registry of Linux over a machine hive in a prefix of the test's own: keys opened under the
// subtrees the caller expects come from one reading of the file, a key opened elsewhere from a
// reading of its own, and either way the key is found.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "registry.h"

namespace {

class WineHiveRegistry : public testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                             "/orvlogon-registry.XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        prefix_ = folder;
        ASSERT_EQ(setenv("WINEPREFIX", prefix_.c_str(), 1), 0);
    }
    void TearDown() override {
        std::remove((prefix_ + "/system.reg").c_str());
        std::remove((prefix_ + "/new.reg").c_str());
        ::rmdir(prefix_.c_str());
        unsetenv("WINEPREFIX");
        registry::expectKeysUnder({});
    }

    // Writes the hive whole under another name and renames it over system.reg, as Wine saves it:
    // a reading already open keeps the file it opened.
    void saveHive(const std::string& which) {
        {
            std::ofstream out(prefix_ + "/new.reg", std::ios::binary);
            out << "WINE REGISTRY Version 2\n"
                   "[Control\\\\Order] 1\n\"which\"=\""
                << which << "\"\n[Services\\\\A] 1\n\"which\"=\"" << which
                << "\"\n[Software\\\\X] 1\n\"which\"=\"" << which << "\"\n";
        }
        ASSERT_EQ(std::rename((prefix_ + "/new.reg").c_str(), (prefix_ + "/system.reg").c_str()),
                  0);
    }

    // The data of the key's first value, or "(none)" when the key does not open.
    static std::string firstData(const registry::Key& key) {
        if (!key) return "(none)";
        char name[64 * registry::kMaxBytesPerCharacter];
        char data[256 * registry::kMaxBytesPerCharacter];
        std::uint32_t nameSize = 64;
        std::uint32_t dataSize = 256;
        if (registry::enumValue(key, 0, name, nameSize, data, dataSize) !=
            registry::EnumStatus::Okay)
            return "(no value)";
        return std::string(data, dataSize > 0 ? dataSize - 1 : 0);
    }

    std::string prefix_;
};

TEST_F(WineHiveRegistry, KeysUnderTheSubtreesFromOneReadingOthersFromTheirOwn) {
    saveHive("first");
    registry::expectKeysUnder({"Control\\Order", "Services"});
    const registry::Key order = registry::openMachineKey("CONTROL\\order");
    EXPECT_EQ(firstData(order), "first");
    // Saved anew while the Order key is open: the keys under the subtrees still come from the
    // reading that opened it, a key elsewhere from a reading of the file as it is now.
    saveHive("second");
    EXPECT_EQ(firstData(registry::openMachineKey("services\\a")), "first");
    EXPECT_EQ(firstData(registry::openMachineKey("Software\\X")), "second");
    EXPECT_EQ(firstData(registry::openMachineKey("Services\\Missing")), "(none)");
}

TEST_F(WineHiveRegistry, AnyKeyWhenNothingOrEverythingIsExpected) {
    saveHive("only");
    for (const bool saidNothing : {true, false}) {
        SCOPED_TRACE(saidNothing ? "nothing expected" : "every key expected");
        if (!saidNothing) registry::expectKeysUnder({});
        EXPECT_EQ(firstData(registry::openMachineKey("Software\\X")), "only");
        EXPECT_EQ(firstData(registry::openMachineKey("Services\\A")), "only");
    }
}

// As Wine's registry reads a path: backslashes in a row part two names as one does, so the
// listing's path for an empty service name opens the key of "NetworkProvider" itself.
TEST_F(WineHiveRegistry, BackslashesInARowPartNamesAsOneDoes) {
    saveHive("only");
    registry::expectKeysUnder({"Control\\Order", "Services"});
    for (const char* path :
         {"Services\\\\A", "Services\\\\\\A", "Control\\\\Order", "Software\\\\X"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(firstData(registry::openMachineKey(path)), "only");
    }
    EXPECT_EQ(firstData(registry::openMachineKey("Services\\\\B")), "(none)");
}

}  // namespace
