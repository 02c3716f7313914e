// The password store's decisions that need neither GnuPG nor the file system: how .gpg-id names
// keys, what git's status says, how entries are named, what an entry's password is, and which of
// a system's entries a read uses. Plain functions, so that each is tested with a table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell_word.h"

namespace password_store {

// The folder of the store that holds the default logons, one folder per system inside it.
inline constexpr const char* kFolder = "orvane";
// Entries are files NAME.gpg, as `pass` names them.
inline constexpr const char* kEntrySuffix = ".gpg";

// The keys that a .gpg-id names, as `pass` reads them: one per line, "#" starts a comment,
// blanks around a key and empty lines are left out. `badLine` holds a line that GnuPG's library
// would take for an option (it starts with "-"); then no keys are given.
struct GpgIdKeys {
    std::vector<std::string> keys;
    std::string badLine;
};
GpgIdKeys parseGpgId(std::string_view text);

// The keys that PASSWORD_STORE_SIGNING_KEY names, as `pass` takes them: words separated by
// blanks, each a full fingerprint of 40 upper-case hexadecimal digits; other words are left out.
std::vector<std::string> signingKeys(std::string_view variable);

// Whether a valid signature was made by one of `listed`: `signers` holds, for each valid
// signature, the fingerprint of the key that made it and that of its primary key.
bool signedByListed(const std::vector<std::string>& signers,
                    const std::vector<std::string>& listed);

// The names of a NUL-separated list, as git's -z output gives them; empty names are left out.
std::vector<std::string> nulSeparated(std::string_view text);

// One line of `git status --porcelain -z --no-renames`: the path, with the letters for the
// index (staged) and the work tree (unstaged), ' ' meaning no change.
struct StatusLine {
    char staged;
    char unstaged;
    std::string path;
};
std::vector<StatusLine> parseStatus(std::string_view text);

// What a repository has staged (`staged`: its paths, as `git diff --cached --name-only` gives
// them), split: `ours` are this command's entries under one of `scopes` (the repository's paths
// of folders, "." for all of it), `othersStaged` tells whether anything else is staged, which a
// commit of the whole index would take along. `prefix` is the repository's path from the store's
// root ("" or ending in "/").
struct StagedChanges {
    std::vector<std::string> ours;
    bool othersStaged = false;
};
StagedChanges splitStaged(const std::vector<std::string>& staged,
                          const std::vector<std::string>& scopes, std::string_view prefix);

// An entry of this command's, orvane/SYSTEM/NAME.gpg, as a path from the store's root.
bool isEntryPath(std::string_view path);
// A file name NAME.gpg with a NAME.
bool isEntryFile(std::string_view file);
// The name of entry file `file` as `pass` gives it: without the .gpg.
std::string entryName(std::string_view file);
// The store's path of entry file `file` of a system's folder, as `pass` names it.
std::string entryPath(std::string_view system, std::string_view file);
// The same entry's file, from the store's root: what git records.
std::string entryFile(std::string_view system, std::string_view file);

// The password of a decrypted entry, as pass reads it: the bytes before the first line end (LF).
// What follows is pass's other lines (a login, notes), never part of the password. A CR before
// the LF stays, as pass keeps it.
std::size_t passwordLength(const char* content, std::size_t size);

// Of a system's entries, named by their user IDs (at least one), the one a read uses: the first
// user ID in byte order. File times cannot choose, since a clone or a pull sets them all anew.
std::size_t chosenEntry(const std::vector<std::string>& users);

// `text` quoted as one word of a POSIX shell.
using ::shellWord;

}  // namespace password_store
