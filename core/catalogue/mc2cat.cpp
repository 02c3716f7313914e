// Build tool: turns the message-compiler source orvcomsg.mc into the catalogue file of one
// language that the Linux core library reads (see catalogue_format.h). It reads the subset of the
// format that the catalogue uses: header keywords, "LanguageNames=", "MessageId=",
// "SymbolicName=", "Language=", text lines up to a line holding a lone ".", and ";" comment
// lines. Anything else is an error, so that the Linux catalogue never silently differs from the
// message table that windmc compiles from the same file.
//
// The first language of "LanguageNames=" is the one every other is checked against: a language
// that lacks one of its messages, or has one it lacks, is an error, so that no user ever sees a
// catalogue with holes.
//
// usage: mc2cat SOURCE.mc OUTPUT.cat [LANGUAGE]   (LANGUAGE as in "Language=", default the first)
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue_format.h"

namespace {

int fail(const std::string& source, int line, const std::string& what) {
    std::cerr << source << ":" << line << ": " << what << "\n";
    return 1;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string valueOf(const std::string& line) {
    std::string v = line.substr(line.find('=') + 1);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

bool parseId(const std::string& text, unsigned long& id) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        id = std::stoul(text, &used, 0);
    } catch (...) {
        return false;
    }
    return used == text.size() && id <= 0xFFFFul;
}

// The length of the UTF-8 sequence at `at` when it encodes a character of U+00A0 to U+00FF, else 0.
std::size_t latin1Letter(const std::string& line, std::size_t at) {
    if (at + 1 >= line.size()) return 0;
    const unsigned char lead = static_cast<unsigned char>(line[at]);
    const unsigned char next = static_cast<unsigned char>(line[at + 1]);
    if ((next & 0xC0) != 0x80) return 0;
    if (lead == 0xC2 && next >= 0xA0) return 2;
    return lead == 0xC3 ? 2 : 0;
}

// On Windows the same text reaches the user through FormatMessage, which turns "%n", "%0", "%%",
// "%." and the like into other text even when it leaves the inserts alone, and through the ANSI
// code page. A text line may therefore hold printable ASCII and tabs only, and "%" only as the
// start of an insert "%1" to "%9": then both catalogues hold the same bytes. The first language
// is what a system shows that can hold nothing else, so it stays ASCII; another language may also
// use the letters of U+00A0 to U+00FF, written in UTF-8 (windmc reads the source as UTF-8): every
// Western code page holds them.
bool isPortableTextLine(const std::string& line, bool firstLanguage, std::string& why) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (!firstLanguage && c >= 0x80) {
            const std::size_t length = latin1Letter(line, i);
            if (length == 0) {
                why =
                    "only printable ASCII, tabs and the characters U+00A0 to U+00FF in UTF-8 "
                    "may stand in a message text";
                return false;
            }
            i += length - 1;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c > 0x7E) {
            why = "only printable ASCII and tabs may stand in a message text";
            return false;
        }
        if (c == '%' && (i + 1 >= line.size() || line[i + 1] < '1' || line[i + 1] > '9')) {
            why = "\"%\" may only start an insert %1 to %9 (FormatMessage would read an escape)";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: mc2cat SOURCE.mc OUTPUT.cat [LANGUAGE]\n";
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(source, 0, "cannot be read");

    std::vector<std::string> languages;  // as "LanguageNames=" gives them, the first first
    std::map<std::string, std::map<unsigned long, std::string>> messages;  // by language, number
    bool haveId = false, inText = false, firstLine = true;
    unsigned long id = 0;
    std::string language, text, line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inText) {
            if (line == ".") {
                if (!messages[language].emplace(id, text).second)
                    return fail(source, lineNumber,
                                "message " + std::to_string(id) + " twice in " + language);
                inText = false;
                text.clear();
            } else {
                std::string why;
                if (!isPortableTextLine(line, language == languages.front(), why))
                    return fail(source, lineNumber, why);
                if (!firstLine) text += '\n';
                text += line;
                firstLine = false;
            }
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (startsWith(line, "MessageIdTypedef=") || startsWith(line, "OutputBase=")) continue;
        if (startsWith(line, "LanguageNames=")) {
            // LanguageNames=(German=0x407:MSG00407)
            const std::string value = valueOf(line);
            const std::size_t equals = value.find('=');
            if (value.size() < 2 || value.front() != '(' || equals == std::string::npos)
                return fail(source, lineNumber, "LanguageNames needs (Name=id:file)");
            languages.push_back(value.substr(1, equals - 1));
        } else if (startsWith(line, "MessageId=")) {
            if (!parseId(valueOf(line), id))
                return fail(source, lineNumber, "MessageId needs a number");
            haveId = true;
        } else if (startsWith(line, "SymbolicName=")) {
            if (!haveId) return fail(source, lineNumber, "SymbolicName before MessageId");
        } else if (startsWith(line, "Language=")) {
            if (!haveId) return fail(source, lineNumber, "Language before MessageId");
            language = valueOf(line);
            bool known = false;
            for (const std::string& name : languages) known = known || name == language;
            if (!known)
                return fail(source, lineNumber, "language not in LanguageNames: " + language);
            inText = true;
            firstLine = true;
        } else {
            return fail(source, lineNumber, "not understood: " + line);
        }
    }
    if (inText) return fail(source, lineNumber, "message text not ended by a lone \".\"");
    if (languages.empty()) return fail(source, lineNumber, "no LanguageNames");

    const std::string& first = languages.front();
    for (const std::string& name : languages) {
        for (const auto& entry : messages[first])
            if (messages[name].count(entry.first) == 0)
                return fail(source, 0, name + " lacks message " + std::to_string(entry.first));
        for (const auto& entry : messages[name])
            if (messages[first].count(entry.first) == 0)
                return fail(source, 0, first + " lacks message " + std::to_string(entry.first));
    }
    const std::string wanted = argc == 4 ? argv[3] : first;
    if (messages.count(wanted) == 0) return fail(source, 0, "no language " + wanted);

    std::string catalogue;
    for (const auto& [number, body] : messages[wanted])
        appendCatalogueRecord(catalogue, static_cast<std::uint32_t>(number), body);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << catalogue;
    if (!out.flush()) return fail(argv[2], 0, "cannot be written");
    return 0;
}
