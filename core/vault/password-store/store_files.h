// The files of the password store: where it is, which keys its .gpg-id names, the lock that
// orders the runs of this command, and the writes that never leave half an entry behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "orvshared/handles_posix.h"
#include "vault/password-store/store_rules.h"

namespace password_store {

// Where the store is: ${PASSWORD_STORE_DIR:-$HOME/.password-store}, as `pass` finds it. False
// with `reason` when it cannot be told or is not a folder.
bool findStore(std::string& root, std::string& reason);

// The keys of the nearest .gpg-id from `folder` up to `root`, as `pass` reads them: one per
// line, "#" starts a comment. `idFile` is the file they came from, `idText` what it holds. False
// with `reason` (and the hint to initialise the store) when there is none or it names no key.
bool storeKeys(const std::string& root, const std::string& folder, std::vector<std::string>& keys,
               std::string& idFile, std::string& idText, std::string& reason);

// The detached signature IDFILE.sig of a .gpg-id, into `signature`. False when there is none,
// with `reason` empty, or when it cannot be read, with `reason`.
bool readIdSignature(const std::string& idFile, std::string& signature, std::string& reason);

// Holds the store's orvane/ folder locked for as long as it lives: exclusive for a change,
// shared for a read. Made by lockFolder.
class FolderLock {
public:
    FolderLock() = default;
    explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

// Locks `folder` (making it first, when `create`), waiting at most the vault's bound for a run
// that holds it. `absent` is set, and true returned with no lock, when it is not there and not
// to be made. False with `reason` on failure.
bool lockFolder(const std::string& folder, bool exclusive, bool create, FolderLock& lock,
                bool& absent, std::string& reason);

// Opens the folder `name` in `parent` (made, mode 0700, when `create`). An empty fd with no
// reason: it is not there. A link is never followed: it is refused with the reason.
UniqueFd openFolder(int parent, const std::string& name, bool create, const std::string& path,
                    std::string& reason);

// The names of the entries (NAME.gpg files), of the temporary files this command leaves while
// it writes, of the folders, and of the symbolic links (to anything) in the folder `dir`.
struct FolderEntries {
    std::vector<std::string> entries;
    std::vector<std::string> temporaries;
    std::vector<std::string> folders;
    std::vector<std::string> links;
};
bool listFolder(int dir, FolderEntries& found, const std::string& path, std::string& reason);

// The reason for refusing the link at `path`: links in orvane/ are never followed.
std::string linkRefused(const std::string& path);

// Writes `bytes` as file `name` in `dir` in one step: a temporary file of mode 0600 in the same
// folder, flushed, then renamed over `name`.
bool writeAtomically(int dir, const std::string& name, const std::string& bytes,
                     const std::string& path, std::string& reason);

// Removes file `name` from `dir`; one that is gone already is removed.
bool removeFile(int dir, const std::string& name, const std::string& path, std::string& reason);

// Reads the whole of file `name` in `dir` (an entry: small), with its modification time.
bool readFile(int dir, const std::string& name, std::string& bytes, struct timespec& modified,
              const std::string& path, std::string& reason);

// Flushes the folder itself, so that a rename or removal in it lasts.
void syncFolder(int dir);

}  // namespace password_store
