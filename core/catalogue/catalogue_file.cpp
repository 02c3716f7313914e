// Linux catalogue: the file built from orvcomsg.mc, found beside the core library (the build
// tree) or in the data folder that the install puts it in, relative to the library. The
// catalogue name given by the command ("orvcomsg.dll") names the file "orvcomsg.cat".
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_format.h"
#include "orvcore/product_message.h"
#include "platform/handles_posix.h"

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
    const std::size_t stem = name.size() > dll.size() && name.compare(name.size() - dll.size(),
                                                                      dll.size(), dll) == 0
                                 ? name.size() - dll.size()
                                 : name.size();
    return name.substr(0, stem) + ".cat";
}

// The folder of the file that holds this library's code.
std::string libraryFolder() {
    Dl_info info{};
    if (dladdr(static_cast<const void*>(&coreMessageSource), &info) == 0 ||
        info.dli_fname == nullptr)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    const UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    bytes.clear();
    char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0 &&
           bytes.size() <= kCatalogueFileLimit)
        bytes.append(chunk, got);
    const bool ok = std::ferror(file.get()) == 0 && bytes.size() <= kCatalogueFileLimit;
    return ok;
}

// One run shows a handful of messages: the file is read once and kept.
struct LoadedCatalogue {
    std::string name;
    bool readable = false;
    std::string bytes;
};

const LoadedCatalogue& load(const std::string& name) {
    static LoadedCatalogue cache;
    if (cache.name == name && !name.empty()) return cache;
    cache = LoadedCatalogue{name, false, {}};
    const std::string file = catalogueFileName(name);
    const std::string folder = libraryFolder();
    if (file.empty() || folder.empty()) return cache;
    for (const std::string& dir : {folder, folder + "/" + ORV_CATALOGUE_RELDIR}) {
        if (readWholeFile(dir + "/" + file, cache.bytes) &&
            cache.bytes.compare(0, kCatalogueMagic.size(), kCatalogueMagic) == 0) {
            cache.readable = true;
            break;
        }
    }
    return cache;
}

}  // namespace

CatalogueLookup lookUpCatalogueText(const std::string& fileName, int number, std::string& text) {
    const LoadedCatalogue& catalogue = load(fileName);
    if (!catalogue.readable) return CatalogueLookup::CatalogueUnreadable;
    if (number < 0 || !findCatalogueRecord(catalogue.bytes, static_cast<std::uint32_t>(number), text))
        return CatalogueLookup::NumberMissing;
    return CatalogueLookup::Found;
}
