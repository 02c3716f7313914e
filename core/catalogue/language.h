// Which language of the catalogue a run shows, chosen from the environment the way gettext
// chooses the language of a program's messages. Plain code: no locale is opened here.
#pragma once

#include <string>
#include <vector>

// How the C library's gettext takes a locale "C.<codeset>" (C.UTF-8, the usual default of a
// container): as the C locale itself, where LANGUAGE counts for nothing (glibc from 2.39 on, GNU
// libintl from 0.22 on), or as any other locale, where LANGUAGE chooses (glibc before 2.39).
enum class CodesetOfC { LikeC, LikeOtherLocales };

// The variables that choose the language; a null or empty one is unset.
struct LanguageEnvironment {
    const char* language = nullptr;    // LANGUAGE: a list of languages, "de:fr"
    const char* lcAll = nullptr;       // LC_ALL
    const char* lcMessages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;        // LANG
    CodesetOfC codesetOfC = CodesetOfC::LikeC;
};

// How the gettext of glibc `version` ("2.36") takes "C.<codeset>". A version that cannot be read
// counts as a current one.
CodesetOfC codesetOfCInGlibc(const char* version);

// The locale that messages follow: LC_ALL, else LC_MESSAGES, else LANG; empty when none is set.
std::string messagesLocale(const LanguageEnvironment& environment);

// True for the messages locales that gettext never translates in, whatever LANGUAGE says: unset,
// "C" and "POSIX", and "C.<codeset>" where the C library takes it as C. Scripts that match the
// command's texts run under one of them.
bool isUntranslatedLocale(const std::string& locale, CodesetOfC codesetOfC);

// The catalogue languages to look for, the most wanted first: each entry of LANGUAGE (or, when
// LANGUAGE is unset, the messages locale) as "ll_CC" and then "ll", without codeset or modifier.
// Empty when the messages locale is untranslated (LANGUAGE then counts for nothing, as with
// gettext). As with gettext, the list ends at an entry "C" or "POSIX", and an entry of the C
// locale with a codeset ("C.UTF-8") names no catalogue. An entry that is not a plain language
// name (letters, digits and "_") is passed over, so that no entry can name another file.
std::vector<std::string> wantedLanguages(const LanguageEnvironment& environment);
