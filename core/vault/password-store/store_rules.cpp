/*
 * Turns the text of a .gpg-id, of an environment variable and of git's output into lists, and file
 * names into verdicts and paths, without touching a file or a process. The parsers walk a view of
 * the caller's text and copy out what they keep, so results outlive it. Path checks build on each
 * other: splitStaged asks isEntryPath, which leaves the last part to isEntryFile. No state is
 * shared, but entryName and chosenEntry rely on their callers for valid input.
 */
#include "vault/password-store/store_rules.h"

#include <cstring>

namespace password_store {
namespace {

constexpr std::size_t kSuffixLength = std::char_traits<char>::length(kEntrySuffix);

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Without this return, a blank text would make substr start at npos and throw.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

GpgIdKeys parseGpgId(std::string_view text) {
    GpgIdKeys result;
    // The <= gives empty text, or the end after a last LF, one more round with an empty line,
    // which is skipped; at then passes size and the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // Tested after trimming, so an indented "-" counts too. Keys already gathered are dropped,
        // so no caller encrypts to part of a list.
        if (line.front() == '-') {
            result.keys.clear();
            result.badLine = std::string(line);
            return result;
        }
        result.keys.emplace_back(line);
    }
    return result;
}

std::vector<std::string> signingKeys(std::string_view variable) {
    std::vector<std::string> keys;
    std::size_t at = 0;
    while (at < variable.size()) {
        const std::size_t start = variable.find_first_not_of(" \t\n\v\f\r", at);
        if (start == std::string_view::npos) break;
        std::size_t end = variable.find_first_of(" \t\n\v\f\r", start);
        if (end == std::string_view::npos) end = variable.size();
        const std::string_view word = variable.substr(start, end - start);
        if (word.size() == 40 &&
            word.find_first_not_of("0123456789ABCDEF") == std::string_view::npos)
            keys.emplace_back(word);
        at = end;
    }
    return keys;
}

bool signedByListed(const std::vector<std::string>& signers,
                    const std::vector<std::string>& listed) {
    for (const std::string& signer : signers)
        for (const std::string& key : listed)
            if (signer == key) return true;
    return false;
}

std::vector<std::string> nulSeparated(std::string_view text) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\0', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) names.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::vector<StatusLine> parseStatus(std::string_view text) {
    std::vector<StatusLine> lines;
    for (const std::string& record : nulSeparated(text)) {
        // The shortest record is two letters, a space and a one-byte path; testing the size first
        // keeps record[2] in range. "M  a" gives 'M', ' ' and "a".
        if (record.size() < 4 || record[2] != ' ') continue;
        lines.push_back({record[0], record[1], record.substr(3)});
    }
    return lines;
}

bool isEntryFile(std::string_view file) {
    // The strict > refuses a bare ".gpg" and keeps the subtraction below from wrapping.
    return file.size() > kSuffixLength && file.find('/') == std::string_view::npos &&
           file.compare(file.size() - kSuffixLength, kSuffixLength, kEntrySuffix) == 0;
}

bool isEntryPath(std::string_view path) {
    const std::size_t folder = std::strlen(kFolder);
    if (path.size() <= folder + 1 || path.compare(0, folder, kFolder) != 0 || path[folder] != '/')
        return false;
    // Exactly one folder lies between: "orvane//c.gpg" fails on the empty name, "orvane/a/b/c.gpg"
    // because isEntryFile refuses a slash.
    const std::size_t slash = path.find('/', folder + 1);
    return slash != std::string_view::npos && slash > folder + 1 &&
           isEntryFile(path.substr(slash + 1));
}

StagedChanges splitStaged(const std::vector<std::string>& staged,
                          const std::vector<std::string>& scopes, std::string_view prefix) {
    StagedChanges split;
    for (const std::string& path : staged) {
        bool inScope = false;
        // The slash after the scope keeps "orvane/ab/x.gpg" out of scope "orvane/a".
        for (const std::string& scope : scopes)
            inScope = inScope || scope == "." ||
                      (path.size() > scope.size() && path.compare(0, scope.size(), scope) == 0 &&
                       path[scope.size()] == '/');
        // Scopes match the repository's path, but an entry's shape is judged from the store's
        // root: prefix "orvane/" and path "a/b.gpg" make "orvane/a/b.gpg".
        if (inScope && isEntryPath(std::string(prefix) + path))
            split.ours.push_back(path);
        else
            split.othersStaged = true;
    }
    return split;
}

std::string entryName(std::string_view file) {
    // Cuts four bytes without checking them, so pass only names that isEntryFile accepts.
    return std::string(file.substr(0, file.size() - kSuffixLength));
}

std::string entryPath(std::string_view system, std::string_view file) {
    return std::string(kFolder) + "/" + std::string(system) + "/" + entryName(file);
}

std::string entryFile(std::string_view system, std::string_view file) {
    return std::string(kFolder) + "/" + std::string(system) + "/" + std::string(file);
}

std::size_t passwordLength(const char* content, std::size_t size) {
    const void* lineEnd = std::memchr(content, '\n', size);
    return lineEnd != nullptr
               ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - content)
               : size;
}

std::size_t chosenEntry(const std::vector<std::string>& users) {
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < users.size(); ++i)
        if (users[i] < users[chosen]) chosen = i;
    return chosen;
}

}  // namespace password_store
