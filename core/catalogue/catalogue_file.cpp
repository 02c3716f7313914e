// Linux catalogue: the file built from orvcomsg.mc, found beside the core library (the build
// tree) or in the data folder that the install puts it in, relative to the library. The
// catalogue name given by the command ("orvcomsg.dll") names the file "orvcomsg.cat".
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_format.h"
#include "platform/small_file_posix.h"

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

// The folder of the file that holds this library's code, with every symbolic link resolved.
//
// The address asked about is that of this function: it is internal to the library, so it can only
// lie in the library's own code. An exported object would not do: an executable that uses one
// gets its own copy of it at link time (a copy relocation), and asking about that copy names the
// executable, not the library.
std::string libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    char resolved[PATH_MAX];
    if (realpath(path.substr(0, slash).c_str(), resolved) == nullptr) return {};
    return resolved;
}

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

// One run shows a handful of messages: the file is read once and kept.
struct LoadedCatalogue {
    std::string name;
    bool readable = false;
    std::string bytes;
    std::string where;  // the file read, or every file looked for
};

const LoadedCatalogue& load(const std::string& name) {
    static LoadedCatalogue cache;
    if (cache.name == name && !name.empty()) return cache;
    cache = LoadedCatalogue{name, false, {}, name};
    const std::string file = catalogueFileName(name);
    const std::string folder = libraryFolder();
    if (file.empty() || folder.empty()) return cache;
    // Beside the library is where the build tree has it; the data folder is where the install
    // puts it.
    std::vector<std::string> candidates{joinPath(folder, file)};
    const std::string installed = joinPath(folder, std::string(ORV_CATALOGUE_RELDIR) + "/" + file);
    if (installed != candidates.front()) candidates.push_back(installed);
    cache.where.clear();
    for (const std::string& path : candidates) {
        SmallFileRead read = readSmallFile(path, kCatalogueFileLimit);
        if (read.result == SmallFile::Read &&
            read.text.compare(0, kCatalogueMagic.size(), kCatalogueMagic) == 0) {
            cache.readable = true;
            cache.bytes = std::move(read.text);
            cache.where = path;
            break;
        }
        cache.where += (cache.where.empty() ? "" : " or ") + path;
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
