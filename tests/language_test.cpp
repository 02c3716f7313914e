// The language of the messages, chosen from the environment: what gettext would choose, with the
// C locales English whatever LANGUAGE says, and no entry that could name another file.
#include "catalogue/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> wanted;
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
        {"de", "C.UTF-8", nullptr, nullptr, V{}},
        {"de", nullptr, nullptr, "C.utf8", V{}},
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
        // the list ends at C; names that are not plain are passed over
        {"de:C:fr", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"../../etc/x:de", nullptr, nullptr, "en_US.UTF-8", V{"de"}},
        {"de/x:de DE:_x:fr", nullptr, nullptr, "en_US.UTF-8", V{"_x", "fr"}},
        {nullptr, nullptr, nullptr, "../x", V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LANGUAGE=") + (c.language ? c.language : "(unset)") +
                     " LC_ALL=" + (c.lcAll ? c.lcAll : "(unset)") +
                     " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "(unset)") +
                     " LANG=" + (c.lang ? c.lang : "(unset)"));
        LanguageEnvironment environment;
        environment.language = c.language;
        environment.lcAll = c.lcAll;
        environment.lcMessages = c.lcMessages;
        environment.lang = c.lang;
        EXPECT_EQ(wantedLanguages(environment), c.wanted);
    }
}

}  // namespace
