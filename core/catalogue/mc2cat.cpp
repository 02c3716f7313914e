// Build tool: turns the message-compiler source orvcomsg.mc into the catalogue file that the
// Linux core library reads (see catalogue_format.h). It reads the subset of the format that the
// catalogue uses: header keywords, "MessageId=", "SymbolicName=", "Language=", text lines up to a
// line holding a lone ".", and ";" comment lines. Anything else is an error, so that the Linux
// catalogue never silently differs from the message table that windmc compiles from the same file.
//
// usage: mc2cat SOURCE.mc OUTPUT.cat
#include <fstream>
#include <iostream>
#include <map>
#include <string>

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

// On Windows the same text reaches the user through FormatMessage, which turns "%n", "%0", "%%",
// "%." and the like into other text even when it leaves the inserts alone, and through the ANSI
// code page. A text line may therefore hold printable ASCII and tabs only, and "%" only as the
// start of an insert "%1" to "%9": then both catalogues hold the same bytes.
bool isPortableTextLine(const std::string& line, std::string& why) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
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
    if (argc != 3) {
        std::cerr << "usage: mc2cat SOURCE.mc OUTPUT.cat\n";
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(source, 0, "cannot be read");

    std::map<unsigned long, std::string> messages;
    bool haveId = false, inText = false, firstLine = true;
    unsigned long id = 0;
    std::string text;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inText) {
            if (line == ".") {
                if (!messages.emplace(id, text).second)
                    return fail(source, lineNumber, "message " + std::to_string(id) + " twice");
                inText = haveId = false;
                text.clear();
            } else {
                std::string why;
                if (!isPortableTextLine(line, why)) return fail(source, lineNumber, why);
                if (!firstLine) text += '\n';
                text += line;
                firstLine = false;
            }
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (startsWith(line, "MessageIdTypedef=") || startsWith(line, "LanguageNames=") ||
            startsWith(line, "OutputBase="))
            continue;
        if (startsWith(line, "MessageId=")) {
            if (!parseId(valueOf(line), id))
                return fail(source, lineNumber, "MessageId needs a number");
            haveId = true;
        } else if (startsWith(line, "SymbolicName=")) {
            if (!haveId) return fail(source, lineNumber, "SymbolicName before MessageId");
        } else if (startsWith(line, "Language=")) {
            if (!haveId) return fail(source, lineNumber, "Language before MessageId");
            inText = true;
            firstLine = true;
        } else {
            return fail(source, lineNumber, "not understood: " + line);
        }
    }
    if (inText) return fail(source, lineNumber, "message text not ended by a lone \".\"");

    std::string catalogue;
    for (const auto& [number, body] : messages)
        appendCatalogueRecord(catalogue, static_cast<std::uint32_t>(number), body);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << catalogue;
    if (!out.flush()) return fail(argv[2], 0, "cannot be written");
    return 0;
}
