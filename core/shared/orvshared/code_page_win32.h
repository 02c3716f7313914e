// UTF-16 in the ANSI code page of Windows, exactly or not at all: the one conversion that the
// command's arguments and its lines of text beyond the code page both go through.
#pragma once

#include <windows.h>

#include <cwchar>
#include <vector>

#include "orvcore/secret.h"

namespace codepage {

inline bool usesDefaultCharacter(UINT codePage) {
    // UTF-8 and UTF-7 take neither the best-fit flag nor the default character.
    return codePage != CP_UTF8 && codePage != CP_UTF7;
}

// `wide` in the code page, ended by a zero byte, into `out`, with "?" for each character that the
// code page lacks and never a look-alike (no best fit: fullwidth "／ｃ" does not become "/c", nor
// the Greek mu the micro sign). True when the code page holds it exactly, as proved by
// converting it back.
inline bool toCodePage(const wchar_t* wide, std::vector<char>& out) {
    const UINT codePage = GetACP();
    const int wideSize = static_cast<int>(std::wcslen(wide));
    out.assign(1, '\0');
    if (wideSize == 0) return true;

    const bool withDefault = usesDefaultCharacter(codePage);
    const DWORD flags = withDefault ? WC_NO_BEST_FIT_CHARS : 0;
    const char* defaultCharacter = withDefault ? "?" : nullptr;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = withDefault ? &usedDefault : nullptr;
    const int size = WideCharToMultiByte(codePage, flags, wide, wideSize, nullptr, 0,
                                         defaultCharacter, usedDefaultOut);
    if (size <= 0) return false;
    out.assign(static_cast<std::size_t>(size) + 1, '\0');
    WideCharToMultiByte(codePage, flags, wide, wideSize, out.data(), size, defaultCharacter,
                        usedDefaultOut);
    if (usedDefault) return false;

    std::vector<wchar_t> back(static_cast<std::size_t>(wideSize) + 1, L'\0');
    const int backSize = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, out.data(), size,
                                             back.data(), wideSize + 1);
    const bool exact = backSize == wideSize &&
                       std::wmemcmp(back.data(), wide, static_cast<std::size_t>(wideSize)) == 0;
    orvcore::wipeSecret(back.data(), back.size() * sizeof(wchar_t));
    return exact;
}

}  // namespace codepage
