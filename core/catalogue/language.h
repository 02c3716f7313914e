// Which language of the catalogue a run shows, chosen from the environment the way gettext
// chooses the language of a program's messages. Plain code: no locale is opened here.
#pragma once

#include <string>
#include <vector>

// The variables that choose the language; a null or empty one is unset.
struct LanguageEnvironment {
    const char* language = nullptr;    // LANGUAGE: a list of languages, "de:fr"
    const char* lcAll = nullptr;       // LC_ALL
    const char* lcMessages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;        // LANG
};

// The locale that messages follow: LC_ALL, else LC_MESSAGES, else LANG; empty when none is set.
std::string messagesLocale(const LanguageEnvironment& environment);

// True for the locales whose messages are never translated: unset, "C", "POSIX" and "C.<codeset>".
// Scripts that match the command's texts run under one of them.
bool isUntranslatedLocale(const std::string& locale);

// The catalogue languages to look for, the most wanted first: each entry of LANGUAGE (or, when
// LANGUAGE is unset, the messages locale) as "ll_CC" and then "ll", without codeset or modifier.
// Empty when the messages locale is untranslated (LANGUAGE then counts for nothing, as with
// gettext); the list also ends at an entry "C" or "POSIX". An entry that is not a plain language
// name (letters, digits and "_") is passed over, so that no entry can name another file.
std::vector<std::string> wantedLanguages(const LanguageEnvironment& environment);
