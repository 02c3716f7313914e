// The language of the messages, chosen from the environment: what gettext would choose, with the
// C locales English whatever LANGUAGE says, and no entry that could name another file.
#include "catalogue/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr CodesetOfC kLikeC = CodesetOfC::LikeC;
constexpr CodesetOfC kLikeOthers = CodesetOfC::LikeOtherLocales;

struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> wanted;
    CodesetOfC codesetOfC = kLikeC;
};

TEST(Language, ChosenAsGettextChoosesIt) {
    using V = std::vector<std::string>;
    const Case cases[] = {
        // nothing set, and the C locales: English
        {nullptr, nullptr, nullptr, nullptr, V{}},
        {"", "", "", "", V{}},
        {"de", nullptr, nullptr, nullptr, V{}},
        {"de", "C", nullptr, "de_DE.UTF-8", V{}},
        {"de", "POSIX", nullptr, nullptr, V{}},
        {"de", nullptr, nullptr, nullptr, V{}, kLikeOthers},
        {"de", "C", nullptr, "de_DE.UTF-8", V{}, kLikeOthers},
        {"de", "POSIX", nullptr, nullptr, V{}, kLikeOthers},
        // C with a codeset: the C locale where the C library takes it so...
        {"de", "C.UTF-8", nullptr, nullptr, V{}},
        {"de", nullptr, nullptr, "C.utf8", V{}},
        {"de", nullptr, "C.UTF-8", "de_DE.UTF-8", V{}},
        // ...and else a locale like any other, where LANGUAGE chooses
        {"de", "C.UTF-8", nullptr, nullptr, V{"de"}, kLikeOthers},
        {"de", nullptr, nullptr, "C.utf8", V{"de"}, kLikeOthers},
        {"fr:de_AT", nullptr, "C.UTF-8", "it_IT.UTF-8", V{"fr", "de_AT", "de"}, kLikeOthers},
        // but names no catalogue of its own
        {nullptr, "C.UTF-8", nullptr, nullptr, V{}, kLikeOthers},
        {"", nullptr, nullptr, "C.UTF-8", V{}, kLikeOthers},
        // the locale alone: territory, then the language; codeset and modifier dropped
        {nullptr, "de_DE.UTF-8", nullptr, nullptr, V{"de_DE", "de"}},
        {nullptr, nullptr, nullptr, "de_AT.ISO-8859-1@euro", V{"de_AT", "de"}},
        {nullptr, nullptr, nullptr, "de", V{"de"}},
        // LC_ALL over LC_MESSAGES over LANG
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", V{"fr_FR", "fr"}},
        {nullptr, nullptr, "de_DE.UTF-8", "it_IT.UTF-8", V{"de_DE", "de"}},
        {nullptr, "", "", "it_IT.UTF-8", V{"it_IT", "it"}},
        {nullptr, nullptr, "C", "de_DE.UTF-8", V{}},
        // LANGUAGE, when the locale is not a C one, is a list in order
        {"de", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"xx", nullptr, nullptr, "de_DE.UTF-8", V{"xx"}},
        {"fr:de_CH:de", nullptr, nullptr, "en_GB.UTF-8", V{"fr", "de_CH", "de"}},
        {"", nullptr, nullptr, "de_DE.UTF-8", V{"de_DE", "de"}},
        {"::de::", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        // the list ends at C or POSIX itself; C with a codeset is only passed over
        {"de:C:fr", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"POSIX:de", nullptr, nullptr, "en_US.UTF-8", V{}},
        {"C.UTF-8:de", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"fr:POSIX.UTF-8:de", nullptr, nullptr, "en_US.UTF-8", V{"fr", "de"}},
        // names that are not plain are passed over
        {"../../etc/x:de", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"de/x:de DE:_x:fr", nullptr, nullptr, "en_US.UTF-8", V{"_x", "fr"}},
        {nullptr, nullptr, nullptr, "../x", V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LANGUAGE=") + (c.language ? c.language : "(unset)") +
                     " LC_ALL=" + (c.lcAll ? c.lcAll : "(unset)") +
                     " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "(unset)") +
                     " LANG=" + (c.lang ? c.lang : "(unset)") +
                     (c.codesetOfC == kLikeC ? ", C.<codeset> is C" : ", C.<codeset> is not C"));
        LanguageEnvironment environment;
        environment.language = c.language;
        environment.lcAll = c.lcAll;
        environment.lcMessages = c.lcMessages;
        environment.lang = c.lang;
        environment.codesetOfC = c.codesetOfC;
        EXPECT_EQ(wantedLanguages(environment), c.wanted);
    }
}

// glibc takes C.<codeset> as C from 2.39 on. The versions compare as numbers, not as text.
TEST(Language, GlibcVersionTellsHowCodesetOfCIsTaken) {
    const struct {
        const char* version;
        CodesetOfC expected;
    } cases[] = {
        {"2.36", kLikeOthers}, {"2.38", kLikeOthers}, {"2.4", kLikeOthers},
        {"2.9", kLikeOthers},  {"1.99", kLikeOthers}, {"2.38.9000", kLikeOthers},
        {"2.39", kLikeC},      {"2.41", kLikeC},      {"2.100", kLikeC},
        {"3.0", kLikeC},       {"", kLikeC},          {"x.y", kLikeC},
        {"2", kLikeC},         {"2.", kLikeC},        {nullptr, kLikeC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(null)");
        EXPECT_EQ(codesetOfCInGlibc(c.version), c.expected);
    }
}

}  // namespace
