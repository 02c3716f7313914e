// Linux catalogue: the file built from orvcomsg.mc, found beside the core library (the build
// tree) or in the data folder that the install puts it in, relative to the library. The
// catalogue name given by the command ("orvcomsg.dll") names the file "orvcomsg.cat", which holds
// the English texts; "orvcomsg.de.cat" holds the German ones, and so on.
//
// The language follows the environment as the gettext of the C library it runs with does
// (language.h). A translation is shown only when the locale is installed and its character set
// can hold every text of it: the texts are converted from UTF-8 to that set, and where one cannot
// be, the run stays in English rather than show a text with holes in it.
#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_format.h"
#include "catalogue/language.h"
#include "platform/small_file_posix.h"
#include "policy/once_per_run.h"

#ifndef ORV_CATALOGUE_RELDIR
#define ORV_CATALOGUE_RELDIR "."
#endif

namespace {

constexpr std::size_t kCatalogueFileLimit = 1024 * 1024;

// The catalogue's file name, or empty when the name is not a plain file name.
std::string catalogueFileName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::string dll = ".dll";
    const std::size_t stem =
        name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0
            ? name.size() - dll.size()
            : name.size();
    return name.substr(0, stem) + ".cat";
}

// The folder of the file that holds this library's code, as the loader named it.
//
// The address asked about is that of this function: it is internal to the library, so it can only
// lie in the library's own code. An exported object would not do: an executable that uses one
// gets its own copy of it at link time (a copy relocation), and asking about that copy names the
// executable, not the library.
std::string loadedFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&loadedFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

// `loaded` with every symbolic link resolved, or empty.
std::string realFolder(const std::string& loaded) {
    char resolved[PATH_MAX];
    if (loaded.empty() || realpath(loaded.c_str(), resolved) == nullptr) return {};
    return resolved;
}

#ifdef ORV_INSTALL_LIBDIR
// Whether the library was loaded from the folder it is installed in (under any name of it: the
// loader's cache may name /lib for /usr/lib). Its data then lies where the install put it, and
// nothing of the path needs resolving.
bool loadedWhereInstalled(const std::string& loaded) {
    struct stat here {};
    struct stat installed {};
    return !loaded.empty() && stat(loaded.c_str(), &here) == 0 &&
           stat(ORV_INSTALL_LIBDIR, &installed) == 0 && here.st_dev == installed.st_dev &&
           here.st_ino == installed.st_ino;
}
#endif

// `folder` (absolute, no symbolic links in it) joined with the relative path `relative`, with
// "." and ".." taken out. Exact: a ".." only ever steps out of a real folder of `folder`.
std::string joinPath(const std::string& folder, const std::string& relative) {
    std::vector<std::string> parts;
    const std::string all = folder + "/" + relative;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find('/', start);
        if (end == std::string::npos) end = all.size();
        const std::string part = all.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& part : parts) joined += "/" + part;
    return joined.empty() ? "/" : joined;
}

// The character set of the locale that the environment names, or empty when that locale is not
// installed (a program that sets its locale from the environment then runs in the C locale, whose
// messages are English). The process's own locale is left as it is.
std::string environmentCodeset() {
    const locale_t locale = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", locale_t{});
    if (locale == locale_t{}) return {};
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

bool isUtf8(const std::string& codeset) {
    return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

// Every text of the catalogue `bytes` converted from UTF-8 to `codeset`; false when one of them
// holds a character that the set cannot.
bool convertCatalogue(std::string& bytes, const std::string& codeset) {
    const iconv_t converter = iconv_open(codeset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string converted;
    bool ok = true;
    std::uint32_t number = 0;
    std::string_view record;
    for (std::size_t at = 0; ok && nextCatalogueRecord(bytes, at, number, record);) {
        std::string text(record);
        std::string out(text.size() * 4 + 4, '\0');
        char* in = text.data();
        std::size_t inLeft = text.size();
        char* outAt = out.data();
        std::size_t outLeft = out.size();
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        ok = iconv(converter, &in, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
             iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
        out.resize(out.size() - outLeft);
        appendCatalogueRecord(converted, number, out);
    }
    iconv_close(converter);
    if (ok) bytes = converted.empty() ? std::string(kCatalogueMagic) : converted;
    return ok;
}

// The catalogue files to read, the most wanted first: the translations the environment asks for,
// and then the English file.
struct Wanted {
    std::vector<std::string> files;
};

// How the gettext of the C library that the process runs with takes "C.<codeset>": the command
// chooses as the other programs of the machine do.
CodesetOfC systemCodesetOfC() {
#if defined(__GLIBC__)
    static const CodesetOfC glibc = codesetOfCInGlibc(gnu_get_libc_version());
    return glibc;
#else
    return CodesetOfC::LikeC;
#endif
}

// The variables that choose the language, as the environment has them now.
LanguageEnvironment languageEnvironment() {
    LanguageEnvironment environment;
    environment.codesetOfC = systemCodesetOfC();
    environment.language = getenv("LANGUAGE");
    environment.lcAll = getenv("LC_ALL");
    environment.lcMessages = getenv("LC_MESSAGES");
    environment.lang = getenv("LANG");
    return environment;
}

// What the cache is kept for: the catalogue's name and the variables that choose its language.
std::string cacheKey(const std::string& name, const LanguageEnvironment& environment) {
    std::string key = name;
    for (const char* value :
         {environment.language, environment.lcAll, environment.lcMessages, environment.lang})
        (key += '\n') += value != nullptr ? value : "";
    return key;
}

Wanted wantedFiles(const std::string& file, const LanguageEnvironment& environment) {
    Wanted wanted;
    const std::string stem = file.substr(0, file.size() - 4);  // without ".cat"
    for (const std::string& language : wantedLanguages(environment))
        wanted.files.push_back(stem + "." + language + ".cat");
    wanted.files.push_back(file);
    return wanted;
}

// The character set of the environment's locale, asked for once per load and only when a
// translation is there to be shown: most runs find none (English is the catalogue's own
// language) and never open the locale.
class TranslationCodeset {
public:
    // Whether the locale is installed, so that a translation may be shown at all.
    bool installed() { return !codeset().empty(); }
    // Converts the translation `bytes` to the locale's character set where that is not UTF-8;
    // false when one of its texts has a character that the set cannot hold.
    bool convert(std::string& bytes) {
        return isUtf8(codeset()) || convertCatalogue(bytes, codeset());
    }

private:
    const std::string& codeset() {
        if (!asked_) codeset_ = environmentCodeset();
        asked_ = true;
        return codeset_;
    }
    bool asked_ = false;
    std::string codeset_;
};

// A catalogue file, read as readSmallFile reads it, but a file that is not there is not asked
// about further: only a file that was read counts here.
SmallFileRead readCatalogueFile(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        SmallFileRead read;
        read.result = SmallFile::Unopenable;
        read.error = errno;
        return read;
    }
    return readOpenSmallFile(fd.get(), kCatalogueFileLimit);
}

// One run shows a handful of messages: the file is read once and kept, for as long as the
// catalogue's name and the environment's choice stay the same.
struct LoadedCatalogue {
    std::string name;
    std::string key;
    unsigned long long run = 0;  // the run whose environment chose it (once_per_run.h); 0: none
    bool readable = false;
    std::string bytes;
    std::string where;  // the file read, or every file looked for
};

const LoadedCatalogue& load(const std::string& name) {
    static LoadedCatalogue cache;
    // The environment is read once per run, at the run's first text; the run's other texts are
    // shown in the language that it chose. With no context active, at every text.
    const unsigned long long run = activeRunNumber();
    if (run != 0 && cache.run == run && cache.name == name && !name.empty()) return cache;
    // The files are looked for anew only when the choice has changed, not in every run.
    const LanguageEnvironment environment = languageEnvironment();
    std::string key = cacheKey(name, environment);
    if (cache.key == key && !name.empty()) {
        cache.run = run;
        return cache;
    }
    const std::string file = catalogueFileName(name);
    const Wanted wanted = file.empty() ? Wanted{} : wantedFiles(file, environment);
    cache = LoadedCatalogue{name, std::move(key), run, false, {}, name};
    if (file.empty()) return cache;
    const std::string loaded = loadedFolder();
#ifdef ORV_INSTALL_LIBDIR
    const bool whereInstalled = loadedWhereInstalled(loaded);
#else
    const bool whereInstalled = false;
#endif
    const std::string folder = whereInstalled ? std::string() : realFolder(loaded);
    if (!whereInstalled && folder.empty()) return cache;
    cache.where.clear();
    TranslationCodeset codeset;
    for (const std::string& one : wanted.files) {
        const bool english = &one == &wanted.files.back();
        // Where the install put it, for a library loaded from where the install put it; else
        // beside the library, where the build tree has it, and then the data folder as the
        // install lays it out relative to the library (a tree moved or installed elsewhere).
        std::vector<std::string> candidates;
#ifdef ORV_CATALOGUE_DIR
        if (whereInstalled) candidates.push_back(std::string(ORV_CATALOGUE_DIR) + "/" + one);
#endif
        if (!whereInstalled) {
            candidates.push_back(joinPath(folder, one));
            const std::string installed =
                joinPath(folder, std::string(ORV_CATALOGUE_RELDIR) + "/" + one);
            if (installed != candidates.front()) candidates.push_back(installed);
        }
        for (const std::string& path : candidates) {
            SmallFileRead read = readCatalogueFile(path);
            const bool catalogue =
                read.result == SmallFile::Read &&
                read.text.compare(0, kCatalogueMagic.size(), kCatalogueMagic) == 0;
            // A translation is shown only where its locale is installed: a program that sets its
            // locale from the environment runs in the C locale otherwise, whose messages are
            // English.
            if (catalogue && !english && !codeset.installed()) break;
            if (catalogue && (english || codeset.convert(read.text))) {
                cache.readable = true;
                cache.bytes = std::move(read.text);
                cache.where = path;
                return cache;
            }
            // A missing translation is no news to the user; the English file is what they miss.
            if (english) cache.where += (cache.where.empty() ? "" : " or ") + path;
        }
    }
    return cache;
}

}  // namespace

CatalogueLookup lookUpCatalogueText(const std::string& fileName, int number, std::string& text,
                                    std::string& where) {
    const LoadedCatalogue& catalogue = load(fileName);
    where = catalogue.where;
    if (!catalogue.readable) return CatalogueLookup::CatalogueUnreadable;
    if (number < 0 ||
        !findCatalogueRecord(catalogue.bytes, static_cast<std::uint32_t>(number), text))
        return CatalogueLookup::NumberMissing;
    return CatalogueLookup::Found;
}
