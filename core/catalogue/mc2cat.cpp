// Build tool: reads the message-compiler source orvcomsg.mc and writes what the Linux build makes
// of it: the catalogue file of each language that the core library reads (see
// catalogue_format.h), and the header of the message numbers that the command's code uses. It
// reads the subset of the format that the catalogue uses: header keywords, "LanguageNames=",
// "MessageId=", "SymbolicName=", "Language=", text lines up to a line holding a lone ".", and ";"
// comment lines. Anything else is an error, so that the Linux catalogue never silently differs
// from the message table that windmc compiles from the same file.
//
// The languages are the "LanguageNames=" lines, and nothing else names them: each gives a name,
// a Windows language ID, the file windmc writes its table to, and optionally the code page of its
// texts ("Polish=0x415:MSG00415:1250"); without one, the code page is the ANSI code page of the
// language ID. The catalogue of a language is named by the ISO 639 code of its language ID.
//
// The first language is the one every other is checked against: a language that lacks one of its
// messages, or has one it lacks, is an error, so that no user ever sees a catalogue with holes.
//
// usage: mc2cat SOURCE.mc OUTPUT.cat [LANGUAGE]   one catalogue (LANGUAGE as in "Language=",
//                                                 default the first)
//        mc2cat --catalogues SOURCE.mc FOLDER     every catalogue, STEM.cat for the first
//                                                 language and STEM.CODE.cat for each other,
//                                                 STEM being the source's name without ".mc";
//                                                 and FOLDER/STEM.catalogues, their names
//        mc2cat --header SOURCE.mc OUTPUT.h       the number of every message, by its
//                                                 "SymbolicName="
//        mc2cat --languages SOURCE.mc             each language: name, code, code page
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue_format.h"
#include "orvshared/utf8.h"

namespace {

// What a primary language ID (the low ten bits of a Windows language ID) stands for: its ISO 639
// code and the ANSI code page Windows gives it. A language whose code page depends on the
// sub-language (Chinese, Serbian) is not here: such an entry names its code page, and its
// language ID is then one of a language listed here or refused.
struct KnownLanguage {
    unsigned primary;
    const char* code;
    unsigned codePage;
};
constexpr KnownLanguage kKnownLanguages[] = {
    {0x01, "ar", 1256}, {0x02, "bg", 1251}, {0x03, "ca", 1252}, {0x05, "cs", 1250},
    {0x06, "da", 1252}, {0x07, "de", 1252}, {0x08, "el", 1253}, {0x09, "en", 1252},
    {0x0A, "es", 1252}, {0x0B, "fi", 1252}, {0x0C, "fr", 1252}, {0x0D, "he", 1255},
    {0x0E, "hu", 1250}, {0x0F, "is", 1252}, {0x10, "it", 1252}, {0x11, "ja", 932},
    {0x12, "ko", 949},  {0x13, "nl", 1252}, {0x14, "nb", 1252}, {0x15, "pl", 1250},
    {0x16, "pt", 1252}, {0x18, "ro", 1250}, {0x19, "ru", 1251}, {0x1B, "sk", 1250},
    {0x1C, "sq", 1250}, {0x1D, "sv", 1252}, {0x1E, "th", 874},  {0x1F, "tr", 1254},
    {0x22, "uk", 1251}, {0x23, "be", 1251}, {0x24, "sl", 1250}, {0x25, "et", 1257},
    {0x26, "lv", 1257}, {0x27, "lt", 1257}, {0x2A, "vi", 1258}, {0x2D, "eu", 1252},
    {0x36, "af", 1252}, {0x38, "fo", 1252},
};

const KnownLanguage* knownLanguage(unsigned long id) {
    for (const KnownLanguage& known : kKnownLanguages)
        if (known.primary == (id & 0x3FFu)) return &known;
    return nullptr;
}

struct Language {
    std::string name;  // as "Language=" names it
    std::string code;  // ISO 639, the catalogue's ".CODE.cat"
    unsigned codePage = 0;
};

int fail(const std::string& source, int line, const std::string& what) {
    std::cerr << source << ":" << line << ": " << what << "\n";
    return 1;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string trimmed(std::string v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

std::string valueOf(const std::string& line) { return trimmed(line.substr(line.find('=') + 1)); }

bool parseNumber(const std::string& text, unsigned long& number, unsigned long limit) {
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    std::size_t used = 0;
    try {
        number = std::stoul(text, &used, 0);
    } catch (...) {
        return false;
    }
    return used == text.size() && number <= limit;
}

// The language of "LanguageNames=(Name=id:file)" or "(Name=id:file:codepage)"; empty `why` when
// it is one.
Language parseLanguageNames(const std::string& value, std::string& why) {
    Language language;
    const std::size_t equals = value.find('=');
    if (value.size() < 2 || value.front() != '(' || value.back() != ')' ||
        equals == std::string::npos) {
        why = "LanguageNames needs (Name=id:file) or (Name=id:file:codepage)";
        return language;
    }
    language.name = trimmed(value.substr(1, equals - 1));
    std::vector<std::string> fields;
    std::stringstream rest(value.substr(equals + 1, value.size() - equals - 2));
    for (std::string field; std::getline(rest, field, ':');) fields.push_back(trimmed(field));
    unsigned long id = 0, codePage = 0;
    if (language.name.empty() || (fields.size() != 2 && fields.size() != 3) || fields[1].empty() ||
        !parseNumber(fields[0], id, 0xFFFFul) ||
        (fields.size() == 3 && (!parseNumber(fields[2], codePage, 65535ul) || codePage == 0))) {
        why = "LanguageNames needs (Name=id:file) or (Name=id:file:codepage)";
        return language;
    }
    const KnownLanguage* known = knownLanguage(id);
    if (known == nullptr) {
        why = "the language ID of " + language.name +
              " is not one whose ISO 639 code mc2cat knows; give it one of its table";
        return language;
    }
    language.code = known->code;
    language.codePage = fields.size() == 3 ? static_cast<unsigned>(codePage) : known->codePage;
    return language;
}

std::string hex(char32_t c) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
        out += digits[(c >> shift) & 0xF];
    return "U+" + out;
}

// Whether the code page can spell the character `c` (UTF-8 in `bytes`), asked of the C library's
// converter: what it cannot convert, Windows shows as "?".
class CodePage {
public:
    explicit CodePage(unsigned number) : number_(number) {
        const std::string name = "CP" + std::to_string(number);
        converter_ = iconv_open(name.c_str(), "UTF-8");
    }
    ~CodePage() {
        if (usable()) iconv_close(converter_);
    }
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;
    bool usable() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
    bool spells(std::string bytes) {
        char out[16];
        char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        return iconv(converter_, &in, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
               inLeft == 0;
    }
    unsigned number() const { return number_; }

private:
    unsigned number_;
    iconv_t converter_;
};

// On Windows the same text reaches the user through FormatMessage, which turns "%n", "%0", "%%",
// "%." and the like into other text even when it leaves the inserts alone, and through the ANSI
// code page. A text line may therefore hold printable ASCII and tabs only, and "%" only as the
// start of an insert "%1" to "%9": then both catalogues hold the same bytes. The first language
// is what a system shows that can hold nothing else, so it stays ASCII; another language may also
// use the letters of its own code page (`codePage`), written in UTF-8 (windmc reads the source as
// UTF-8), but no control character.
bool isPortableTextLine(const std::string& line, CodePage* codePage, std::string& why) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (codePage != nullptr && c >= 0x80) {
            const utf8::Decoded d = utf8::decode(std::string_view(line).substr(i));
            if (!d.valid) {
                why = "a message text must be UTF-8";
                return false;
            }
            if (d.codePoint < 0xA0 || !codePage->spells(line.substr(i, d.length))) {
                why = "the character " + hex(d.codePoint) + " is not in code page " +
                      std::to_string(codePage->number()) +
                      ", the language's: only printable ASCII, tabs and the letters of the "
                      "language's code page may stand in its message texts";
                return false;
            }
            i += d.length - 1;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c > 0x7E) {
            why = codePage == nullptr
                      ? "only printable ASCII and tabs may stand in a message text of the first "
                        "language"
                      : "no control character may stand in a message text";
            return false;
        }
        if (c == '%' && (i + 1 >= line.size() || line[i + 1] < '1' || line[i + 1] > '9')) {
            why = "\"%\" may only start an insert %1 to %9 (FormatMessage would read an escape)";
            return false;
        }
    }
    return true;
}

struct Source {
    std::vector<Language> languages;  // as "LanguageNames=" gives them, the first first
    std::map<std::string, std::map<unsigned long, std::string>> messages;  // by language, number
    std::vector<std::pair<std::string, unsigned long>> symbols;  // "SymbolicName=", in order
};

// Reads and checks the whole source; 0 when it can be used.
int readSource(const std::string& path, Source& source) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path, 0, "cannot be read");
    std::map<std::string, CodePage>
        codePages;  // by language name, for every language but the first
    bool haveId = false, inText = false, firstLine = true;
    unsigned long id = 0;
    std::string language, text, line;
    CodePage* codePage = nullptr;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inText) {
            if (line == ".") {
                if (!source.messages[language].emplace(id, text).second)
                    return fail(path, lineNumber,
                                "message " + std::to_string(id) + " twice in " + language);
                inText = false;
                text.clear();
            } else {
                std::string why;
                if (!isPortableTextLine(line, codePage, why)) return fail(path, lineNumber, why);
                if (!firstLine) text += '\n';
                text += line;
                firstLine = false;
            }
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (startsWith(line, "MessageIdTypedef=") || startsWith(line, "OutputBase=")) continue;
        if (startsWith(line, "LanguageNames=")) {
            std::string why;
            const Language entry = parseLanguageNames(valueOf(line), why);
            if (!why.empty()) return fail(path, lineNumber, why);
            for (const Language& other : source.languages) {
                if (other.name == entry.name)
                    return fail(path, lineNumber, "language " + entry.name + " named twice");
                if (other.code == entry.code)
                    return fail(path, lineNumber,
                                entry.name + " and " + other.name + " share the language code " +
                                    entry.code + ", which names the catalogue file");
            }
            if (!source.languages.empty()) {
                const auto made =
                    codePages.emplace(std::piecewise_construct, std::forward_as_tuple(entry.name),
                                      std::forward_as_tuple(entry.codePage));
                if (!made.first->second.usable())
                    return fail(path, lineNumber,
                                "the C library cannot convert to code page " +
                                    std::to_string(entry.codePage) + " of " + entry.name);
            }
            source.languages.push_back(entry);
        } else if (startsWith(line, "MessageId=")) {
            if (!parseNumber(valueOf(line), id, 0xFFFFul))
                return fail(path, lineNumber, "MessageId needs a number");
            haveId = true;
        } else if (startsWith(line, "SymbolicName=")) {
            if (!haveId) return fail(path, lineNumber, "SymbolicName before MessageId");
            source.symbols.emplace_back(valueOf(line), id);
        } else if (startsWith(line, "Language=")) {
            if (!haveId) return fail(path, lineNumber, "Language before MessageId");
            language = valueOf(line);
            bool known = false;
            for (const Language& entry : source.languages) known = known || entry.name == language;
            if (!known) return fail(path, lineNumber, "language not in LanguageNames: " + language);
            const auto page = codePages.find(language);
            codePage = page == codePages.end() ? nullptr : &page->second;
            inText = true;
            firstLine = true;
        } else {
            return fail(path, lineNumber, "not understood: " + line);
        }
    }
    if (inText) return fail(path, lineNumber, "message text not ended by a lone \".\"");
    if (source.languages.empty()) return fail(path, lineNumber, "no LanguageNames");

    const std::string& first = source.languages.front().name;
    for (const Language& entry : source.languages) {
        for (const auto& message : source.messages[first])
            if (source.messages[entry.name].count(message.first) == 0)
                return fail(path, 0,
                            entry.name + " lacks message " + std::to_string(message.first));
        for (const auto& message : source.messages[entry.name])
            if (source.messages[first].count(message.first) == 0)
                return fail(path, 0, first + " lacks message " + std::to_string(message.first));
    }
    return 0;
}

int write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return fail(path, 0, "cannot be written");
    return 0;
}

int writeCatalogue(const Source& source, const std::string& language, const std::string& path) {
    const auto texts = source.messages.find(language);
    if (texts == source.messages.end()) return fail(path, 0, "no language " + language);
    std::string catalogue;
    for (const auto& [number, body] : texts->second)
        appendCatalogueRecord(catalogue, static_cast<std::uint32_t>(number), body);
    return write(path, catalogue);
}

// The source's file name without its folder and without ".mc".
std::string stemOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".mc") == 0)
        name.resize(name.size() - 3);
    return name;
}

// Writes every catalogue and their list; a catalogue that the previous list named and this one
// does not (a language taken out of the source) is removed, so that no run finds it.
int writeCatalogues(const Source& source, const std::string& mc, const std::string& folder) {
    const std::string stem = stemOf(mc);
    const std::string list = folder + "/" + stem + ".catalogues";
    std::vector<std::string> before;
    std::ifstream previous(list);
    for (std::string name; std::getline(previous, name);) before.push_back(name);
    std::vector<std::string> written;
    std::string names;
    for (const Language& language : source.languages) {
        const std::string name =
            stem + (&language == &source.languages.front() ? "" : "." + language.code) + ".cat";
        if (writeCatalogue(source, language.name, folder + "/" + name) != 0) return 1;
        written.push_back(name);
        names += name + "\n";
    }
    for (const std::string& name : before)
        if (name.find('/') == std::string::npos &&
            std::find(written.begin(), written.end(), name) == written.end())
            std::remove((folder + "/" + name).c_str());
    return write(list, names);
}

int writeHeader(const Source& source, const std::string& mc, const std::string& path) {
    std::string header = "// The number of every message of " + stemOf(mc) +
                         ".mc, written by mc2cat from it.\n#pragma once\n\n";
    for (const auto& [symbol, number] : source.symbols)
        header += "#define " + symbol + " " + std::to_string(number) + "\n";
    return write(path, header);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool mode = !args.empty() && startsWith(args[0], "--");
    if (!((!mode && (args.size() == 2 || args.size() == 3)) ||
          (mode && args.size() == 3 && (args[0] == "--catalogues" || args[0] == "--header")) ||
          (mode && args.size() == 2 && args[0] == "--languages"))) {
        std::cerr << "usage: mc2cat SOURCE.mc OUTPUT.cat [LANGUAGE]\n"
                     "       mc2cat --catalogues SOURCE.mc FOLDER\n"
                     "       mc2cat --header SOURCE.mc OUTPUT.h\n"
                     "       mc2cat --languages SOURCE.mc\n";
        return 2;
    }
    const std::string& mc = args[mode ? 1 : 0];
    Source source;
    if (readSource(mc, source) != 0) return 1;
    if (!mode)
        return writeCatalogue(source, args.size() == 3 ? args[2] : source.languages.front().name,
                              args[1]);
    if (args[0] == "--catalogues") return writeCatalogues(source, mc, args[2]);
    if (args[0] == "--header") return writeHeader(source, mc, args[2]);
    for (const Language& language : source.languages)
        std::cout << language.name << " " << language.code << " " << language.codePage << "\n";
    return 0;
}
