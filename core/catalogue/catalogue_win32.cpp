// Windows catalogue: the message table of orvcomsg.dll, which lives beside orvcore.dll.
//
// The DLL is mapped as a data file by its full path. Nothing of it runs, and neither the current
// directory nor PATH is searched, so a stray orvcomsg.dll in the folder a user or a script happens
// to work in is never read.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "orvshared/handles_win32.h"

namespace {

// Windows paths are at most this long, in UTF-16 units, even with the long-path prefix.
constexpr DWORD kLongestPath = 32768;

// A plain file name: no folder, no drive, no stream.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

// The folder of the file that holds this library's code, ending with a backslash. The wide
// calls keep a folder that the ANSI code page cannot spell (a user name in another script) usable.
// The address asked about is this function's own, which can only lie in the library.
std::wstring libraryFolder() {
    HMODULE self = nullptr;
    if (GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&libraryFolder), &self) == 0)
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD got = GetModuleFileNameW(self, &path[0], size);
        if (got == 0) return {};
        if (got < size) {
            path.resize(got);
            break;
        }
        // A cut-off path fills the buffer exactly; try again with room to spare.
        if (size >= kLongestPath) return {};
        path.resize(size * 2 < kLongestPath ? size * 2 : kLongestPath);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    path.resize(slash + 1);
    return path;
}

// The catalogue's name is ASCII ("orvcomsg.dll"), so widening it byte by byte is exact; any
// other byte makes it no name of ours.
bool widenAscii(const std::string& name, std::wstring& wide) {
    wide.clear();
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        wide += static_cast<wchar_t>(c);
    }
    return true;
}

// `path` in the ANSI code page, the one every other text of a message is in; a character that
// code page lacks shows as "?".
std::string narrowForMessage(const std::wstring& path) {
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(),
                                         static_cast<int>(path.size()), nullptr, 0, "?", nullptr);
    if (size <= 0) return {};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), static_cast<int>(path.size()),
                        &narrow[0], size, "?", nullptr);
    return narrow;
}

// Maps the catalogue; `where` names the file for the user, by its full path once the library's
// folder is known.
UniqueModule mapCatalogue(const std::string& fileName, std::string& where) {
    where = fileName;
    std::wstring name;
    if (!isPlainFileName(fileName) || !widenAscii(fileName, name)) return nullptr;
    const std::wstring folder = libraryFolder();
    if (folder.empty()) return nullptr;
    const std::wstring path = folder + name;
    const std::string narrow = narrowForMessage(path);
    if (!narrow.empty()) where = narrow;
    return UniqueModule(LoadLibraryExW(path.c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// True when every text of the message table's `language` can be spelled in the ANSI code page,
// in which every other text of the run is. The table is read as the resource format has it: a
// count of blocks, each a range of numbers and the offset of its entries; each entry its length,
// its flags (1: UTF-16) and its text.
bool spelledInCodePage(HMODULE catalogue, LANGID language) {
    // 11 is RT_MESSAGETABLE, which the headers spell in the ANSI form only.
    const HRSRC info =
        FindResourceExW(catalogue, MAKEINTRESOURCEW(11), MAKEINTRESOURCEW(1), language);
    const HGLOBAL loaded = info != nullptr ? LoadResource(catalogue, info) : nullptr;
    const auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
    const std::size_t size = data != nullptr ? SizeofResource(catalogue, info) : 0;
    auto number = [&](std::size_t at, std::size_t bytes) {
        DWORD value = 0;
        std::memcpy(&value, data + at, bytes);
        return value;
    };
    if (size < 4 || number(0, 4) > (size - 4) / 12) return false;
    for (DWORD block = 0, blocks = number(0, 4); block < blocks; ++block) {
        const std::size_t at = 4 + 12 * static_cast<std::size_t>(block);
        const DWORD low = number(at, 4), high = number(at + 4, 4);
        std::size_t entry = number(at + 8, 4);
        for (DWORD id = low; id <= high && id >= low; ++id) {
            if (entry > size || size - entry < 4) return false;
            const std::size_t length = number(entry, 2);
            if (length < 4 || length > size - entry) return false;
            if ((number(entry + 2, 2) & 1) != 0) {
                BOOL usedDefault = FALSE;
                const int units = static_cast<int>((length - 4) / 2);
                std::wstring text(static_cast<std::size_t>(units), L'\0');
                std::memcpy(&text[0], data + entry + 4, static_cast<std::size_t>(units) * 2);
                WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), units, nullptr, 0,
                                    nullptr, &usedDefault);
                if (usedDefault) return false;
            }
            entry += length;
        }
    }
    return true;
}

// The language a run shows: the user's UI language, or else its main language (a German table
// serves Austria too), where the table has it and the ANSI code page can spell all of it;
// otherwise English, which the table always holds. Chosen once for the whole catalogue, so that
// no run shows a text of one language beside a text of another.
LANGID chooseLanguage(HMODULE catalogue) {
    const LANGID ui = GetUserDefaultUILanguage();
    const LANGID main = MAKELANGID(PRIMARYLANGID(ui), SUBLANG_DEFAULT);
    for (const LANGID language : {ui, main}) {
        if (language == kEnglish) break;
        if (spelledInCodePage(catalogue, language)) return language;
    }
    return kEnglish;
}

}  // namespace

CatalogueLookup lookUpCatalogueText(const std::string& fileName, int number, std::string& text,
                                    std::string& where) {
    // Mapped once and kept: the usage text alone reads sixteen texts. The last mapping stays
    // until the process ends, which unmaps it; unmapping it from the DLL's detach is not allowed.
    static std::string mappedName;
    static std::string mappedWhere;
    static HMODULE mapped = nullptr;
    static LANGID mappedLanguage = kEnglish;
    if (mapped == nullptr || mappedName != fileName) {
        if (mapped != nullptr) FreeLibrary(mapped);
        mapped = mapCatalogue(fileName, mappedWhere).release();
        mappedName = fileName;
        mappedLanguage = mapped != nullptr ? chooseLanguage(mapped) : kEnglish;
    }
    where = mappedWhere;
    const HMODULE catalogue = mapped;
    if (catalogue == nullptr) return CatalogueLookup::CatalogueUnreadable;
    if (number < 0) return CatalogueLookup::NumberMissing;

    // The command fills "%1" itself; FormatMessage must leave it in the text.
    for (const LANGID language : {mappedLanguage, kEnglish}) {
        wchar_t* buffer = nullptr;
        const DWORD size =
            FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           catalogue, static_cast<DWORD>(number), language,
                           reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
        const DWORD error = size == 0 ? GetLastError() : ERROR_SUCCESS;
        const UniqueLocal<wchar_t> owner(buffer);
        if (size == 0) {
            if (language != kEnglish) continue;
            // A table without the number says so; a file without a table is no catalogue.
            return error == ERROR_MR_MID_NOT_FOUND ? CatalogueLookup::NumberMissing
                                                   : CatalogueLookup::CatalogueUnreadable;
        }
        const int narrowSize = WideCharToMultiByte(
            CP_ACP, WC_NO_BEST_FIT_CHARS, buffer, static_cast<int>(size), nullptr, 0, "?", nullptr);
        if (narrowSize <= 0) return CatalogueLookup::CatalogueUnreadable;
        text.assign(static_cast<std::size_t>(narrowSize), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, buffer, static_cast<int>(size), &text[0],
                            narrowSize, "?", nullptr);
        return CatalogueLookup::Found;
    }
    return CatalogueLookup::NumberMissing;
}
