/*
 * Turns the language variables into the ordered list of catalogue languages to try.
 * wantedLanguages first settles the messages locale and gives up with an empty list if that locale
 * is untranslated; only then does it split the language list. Nothing is kept between calls, and
 * the returned names are copies that don't depend on the environment's strings.
 */
#include "catalogue/language.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

bool isPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

void addOnce(std::vector<std::string>& list, std::string_view name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
}

bool isC(std::string_view name) { return name == "C" || name == "POSIX"; }

}  // namespace

// Major and minor are compared as whole numbers, so "2.4" is older than "2.39"; whatever follows
// the minor number is ignored.
CodesetOfC codesetOfCInGlibc(const char* version) {
    if (version == nullptr) return CodesetOfC::LikeC;
    char* end = nullptr;
    const unsigned long major = std::strtoul(version, &end, 10);
    if (end == version || *end != '.') return CodesetOfC::LikeC;
    const char* minorText = end + 1;
    const unsigned long minor = std::strtoul(minorText, &end, 10);
    if (end == minorText) return CodesetOfC::LikeC;
    const bool before239 = major < 2 || (major == 2 && minor < 39);
    return before239 ? CodesetOfC::LikeOtherLocales : CodesetOfC::LikeC;
}

std::string messagesLocale(const LanguageEnvironment& environment) {
    // A variable set to the empty string falls through: LC_ALL="" with LANG=de_DE gives "de_DE".
    for (const char* value : {environment.lcAll, environment.lcMessages, environment.lang})
        if (isSet(value)) return value;
    return {};
}

bool isUntranslatedLocale(const std::string& locale, CodesetOfC codesetOfC) {
    if (locale.empty() || isC(locale)) return true;
    return codesetOfC == CodesetOfC::LikeC && locale.rfind("C.", 0) == 0;
}

std::vector<std::string> wantedLanguages(const LanguageEnvironment& environment) {
    const std::string locale = messagesLocale(environment);
    std::vector<std::string> wanted;
    if (isUntranslatedLocale(locale, environment.codesetOfC)) return wanted;
    const std::string list = isSet(environment.language) ? environment.language : locale;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string_view entry(list.data() + start, end - start);
        // Advanced before the checks below, so that their `continue` can't repeat the same entry.
        start = end + 1;
        // Tested before the codeset is cut off: "C" ends the list, while "C.UTF-8" is only skipped
        // further down.
        if (isC(entry)) break;
        entry = entry.substr(0, entry.find_first_of(".@"));
        if (!isPlainName(entry) || isC(entry)) continue;
        // "de_AT.UTF-8:de_DE:fr" gives de_AT, de, de_DE, fr; the second "de" is dropped.
        addOnce(wanted, entry);
        const std::size_t territory = entry.find('_');
        if (territory != std::string_view::npos && territory > 0)
            addOnce(wanted, entry.substr(0, territory));
    }
    return wanted;
}
