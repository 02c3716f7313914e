// The core library itself (not the command's double of it): what it answers before any vault is
// reached. The test runs with no session bus and an empty HOME, so a call that went on to the
// vault would fail with the vault's reason instead of the one checked here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "orvcore/ascii.h"
#include "orvcore/component_context.h"
#include "orvcore/core_string.h"
#include "orvcore/default_logon_store.h"
#include "orvcore/product_message.h"
#include "orvcore/version.h"

namespace {

TEST(LibraryVersion, TheLoadedLibraryGivesTheVersionOfItsHeader) {
    EXPECT_STREQ(ORVCORE_VERSION_STRING, orvcore::version());
    EXPECT_EQ(std::to_string(ORVCORE_VERSION_MAJOR) + "." + std::to_string(ORVCORE_VERSION_MINOR) +
                  "." + std::to_string(ORVCORE_VERSION_PATCH),
              orvcore::version());
    EXPECT_EQ(10200, ORVCORE_VERSION);
}

const char* const kNoSystem = "no system name was given (a null pointer); name the system.";

TEST(DefaultLogonStoreArguments, SetRefusesANullSystemAndAnyFlag) {
    struct Case {
        const char* system;
        int flags;
        std::string reason;
    };
    const Case cases[] = {
        {nullptr, 0, kNoSystem},
        {nullptr, 1, kNoSystem},
        {"SYS1", 1, "the flags 1 are not known; give 0 (no flag is defined yet)."},
        {"SYS1", -1, "the flags -1 are not known; give 0 (no flag is defined yet)."},
        {"SYS1", 0x100, "the flags 256 are not known; give 0 (no flag is defined yet)."},
    };
    DefaultLogonStore store;
    for (const Case& c : cases) {
        const StoreResult result =
            store.setDefaultLogon(c.system, "user1", "never-stored", c.flags);
        EXPECT_FALSE(result.ok()) << (c.system ? c.system : "null") << " flags " << c.flags;
        EXPECT_EQ(c.reason, result.reason())
            << (c.system ? c.system : "null") << " flags " << c.flags;
    }
}

TEST(DefaultLogonStoreArguments, ReadRefusesANullSystemAndLeavesNoLogon) {
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    logon.emplace();
    logon->user = "LEFT";
    const StoreResult result = store.readDefaultLogon(nullptr, logon);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(kNoSystem, result.reason());
    EXPECT_FALSE(logon.has_value());
}

TEST(DefaultLogonStoreArguments, ClearRefusesANullSystemWhateverTheUser) {
    // Not the system "": a caller's slip must not clear a logon.
    DefaultLogonStore store;
    for (const char* user : {static_cast<const char*>(nullptr), "user1"}) {
        const StoreResult result = store.clearSystem(nullptr, user);
        EXPECT_FALSE(result.ok()) << (user ? user : "null");
        EXPECT_EQ(kNoSystem, result.reason()) << (user ? user : "null");
    }
}

TEST(DefaultLogonStoreArguments, TheCallsOfTheCommandGoOnToTheVault) {
    // Called as the command calls it (flags 0), the store reaches the vault, which is not there.
    DefaultLogonStore store;
    std::optional<DefaultLogon> logon;
    for (const StoreResult& result :
         {store.setDefaultLogon("SYS1", "user1", "never-stored", 0),
          store.readDefaultLogon("SYS1", logon), store.clearSystem("SYS1", nullptr)}) {
        EXPECT_FALSE(result.ok());
        EXPECT_NE(kNoSystem, result.reason());
        EXPECT_EQ(std::string::npos, result.reason().find("flags")) << result.reason();
    }
}

// The language of a run is chosen by the environment at its first text: a variable changed
// during the run takes effect from the next run on, and each of a process's runs chooses anew.
// The catalogues are those of the build, beside the library.
std::string catalogueText(int number) {
    ProductMessage message("Test", "Security", 0);
    message.loadText(&coreMessageSource, number);
    return message.text();
}

std::string firstTextOfANewRun(int number) {
    ComponentContext context("Security");
    context.setMessageCatalog(1440, CoreString("orvcomsg.dll"));
    context.activate();
    return catalogueText(number);
}

TEST(CatalogueLanguage, TheEnvironmentIsReadOncePerRun) {
    const int kFirstUsageText = 1444;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    const std::string english = firstTextOfANewRun(kFirstUsageText);
    ASSERT_EQ(std::string::npos, english.find("Message 1444")) << english;
    setenv("LANGUAGE", "de", 1);
    const std::string german = firstTextOfANewRun(kFirstUsageText);
    if (german == english) {
        unsetenv("LANGUAGE");
        GTEST_SKIP() << "LANGUAGE chooses no translation under C.UTF-8 with this C library";
    }
    unsetenv("LANGUAGE");

    ComponentContext context("Security");
    context.setMessageCatalog(1440, CoreString("orvcomsg.dll"));
    context.activate();
    EXPECT_EQ(english, catalogueText(kFirstUsageText));
    setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(english, catalogueText(kFirstUsageText)) << "the run changed its language";
    context.activate();  // a new run of the same context
    EXPECT_EQ(german, catalogueText(kFirstUsageText));
    unsetenv("LANGUAGE");
    EXPECT_EQ(german, catalogueText(kFirstUsageText)) << "the run changed its language";
    EXPECT_EQ(english, firstTextOfANewRun(kFirstUsageText));
}

// The helpers moved into namespace orvcore; the global names that programs built before 1.1 call
// give the same answers. They are called here on purpose, as a program of 1.0 calls them, so
// their deprecation warnings are silenced for this test alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(Helpers, TheGlobalNamesAnswerAsTheNamespacedOnes) {
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        EXPECT_EQ(orvcore::upperAscii(c), upperAscii(c)) << i;
        EXPECT_EQ(orvcore::lowerAscii(c), lowerAscii(c)) << i;
    }
    EXPECT_EQ('A', orvcore::upperAscii('a'));
    EXPECT_EQ('z', orvcore::lowerAscii('Z'));
    EXPECT_EQ('\xe4', orvcore::upperAscii('\xe4'));
    char text[] =
        "sys-\xe4"
        "b1";
    upperAsciiInPlace(text);
    EXPECT_STREQ(
        "SYS-\xe4"
        "B1",
        text);
    EXPECT_TRUE(equalsIgnoringAsciiCase("/C", "/c"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("/c", "/c "));
    char secret[] = "never-stored";
    wipeSecret(secret, sizeof secret - 1);
    EXPECT_EQ(std::string(sizeof secret - 1, '\0'), std::string(secret, sizeof secret - 1));
}
#pragma GCC diagnostic pop

}  // namespace
