/*
 * Finds the password store, reads its key lists, and locks, lists, reads and changes the folders
 * and files in it. The root found here bounds the upward search for the nearest key list. Locking
 * opens a folder by path and keeps its descriptor; listing, reading, writing and removing then
 * work on names relative to such a descriptor, so a folder renamed meanwhile does not divert them.
 * A writer takes the lock first, since the temporary name of a write relies on it. Nothing throws
 * on a failed system call: functions return false or an empty descriptor, with the cause in the
 * reason text.
 */
#include "vault/password-store/store_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/small_file_posix.h"
#include "signals/held_signals.h"
#include "vault/bound.h"

namespace password_store {
namespace {

// The temporary files of a write: hidden from `pass ls`, and never taken for an entry.
constexpr const char* kTemporaryPrefix = ".orvlogon-";
// A leftover is recognised by prefix and suffix together, so both must change along with the name
// a write builds from them.
constexpr const char* kTemporarySuffix = ".tmp";
// .gpg-id files are a few lines; entries a few hundred bytes.
constexpr std::size_t kSmallFileLimit = 64 * 1024;

constexpr const char* kInitHint = "run pass init KEYID with the ID of your GnuPG key";

// The error number is a parameter so that callers can save it before cleanup calls overwrite
// errno. Errors of access and of space get advice; any other gets only the system's text.
std::string systemError(const std::string& what, const std::string& path, int error) {
    std::string reason = what + " " + path + " (" + std::strerror(error) + ")";
    if (error == EACCES || error == EPERM || error == EROFS)
        reason += "; check that the password store belongs to this user and can be written";
    else if (error == ENOSPC || error == EDQUOT)
        reason += "; free some space";
    return reason;
}

// The length test comes first because the subtraction is unsigned and would wrap for a text
// shorter than the suffix.
bool endsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

struct DirClose {
    void operator()(DIR* stream) const { ::closedir(stream); }
};

// On failure the bytes are left as they were. The three results that leave the switch are those
// explained by the error number of the read.
bool readAll(int fd, std::string& bytes, const std::string& path, std::string& reason) {
    SmallFileRead read = readOpenSmallFile(fd, kSmallFileLimit);
    switch (read.result) {
        case SmallFile::Read:
            bytes = std::move(read.text);
            return true;
        case SmallFile::TooLarge:
            reason = path + " is too large to be a file of the password store";
            return false;
        case SmallFile::NotRegular:
            reason = path + " is not a regular file, so it is no entry of the password store";
            return false;
        case SmallFile::Absent:
        case SmallFile::Unopenable:
        case SmallFile::Unreadable:
            break;
    }
    reason = systemError("could not read", path, read.error);
    return false;
}

}  // namespace

// An empty variable counts as unset. Trailing slashes are cut, so "/s//" becomes "/s" while "/"
// stays, because other code compares and cuts paths by the root's length.
bool findStore(std::string& root, std::string& reason) {
    const char* dir = std::getenv("PASSWORD_STORE_DIR");
    if (dir != nullptr && *dir != '\0') {
        root = dir;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            reason =
                "the password store cannot be found: neither PASSWORD_STORE_DIR nor HOME is set";
            return false;
        }
        root = std::string(home) + "/.password-store";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    struct stat info;
    if (::stat(root.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            reason = "there is no password store at " + root + "; " + kInitHint;
        } else {
            reason = systemError("could not reach the password store", root, errno);
        }
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = "the password store " + root + " is not a folder; " + kInitHint;
        return false;
    }
    return true;
}

// The folder must be the root or lie below it. With root "/s" and folder "/s/a/b" the files tried
// are those in "/s/a/b", "/s/a" and "/s", and the nearest one decides alone: if it is faulty the
// search ends with an error.
bool storeKeys(const std::string& root, const std::string& folder, std::vector<std::string>& keys,
               std::string& idFile, std::string& idText, std::string& reason) {
    keys.clear();
    for (std::string dir = folder;; dir = dir.substr(0, dir.rfind('/'))) {
        const std::string candidate = dir + "/.gpg-id";
        const SmallFileRead file = readSmallFile(candidate, kSmallFileLimit);
        if (file.result == SmallFile::Read) {
            // Both are set before the keys are judged, so they are filled in even when the file is
            // then refused. The text is the very one the keys were parsed from.
            idFile = candidate;
            idText = file.text;
            GpgIdKeys parsed = parseGpgId(file.text);
            // GnuPG's library would take a line starting with "-" as an option, not a key.
            if (!parsed.badLine.empty()) {
                reason = idFile + " names a key that starts with \"-\", which is no key ID; " +
                         kInitHint;
                return false;
            }
            keys = std::move(parsed.keys);
            if (keys.empty()) {
                reason = idFile + " names no key, so nothing can be encrypted; " + kInitHint;
                return false;
            }
            return true;
        }
        if (file.result == SmallFile::NotRegular || file.result == SmallFile::TooLarge) {
            reason = candidate + " " + smallFileFault(file, kSmallFileLimit) + "; " + kInitHint;
            return false;
        }
        // Only a file that is absent lets the search go up. Passing over an unreadable one would
        // encrypt to the keys of a parent folder instead.
        if (file.result != SmallFile::Absent) {
            reason = systemError("could not read", candidate, file.error);
            return false;
        }
        // Tested after the attempt, so that the root's own file is still tried.
        if (dir.size() <= root.size()) break;
    }
    reason = "the password store " + root +
             " is not initialised (it has no .gpg-id naming the "
             "keys to encrypt to); " +
             kInitHint;
    return false;
}

// False has two meanings: with an empty reason there is no signature file, with a reason there is
// one that could not be read. The reason is cleared first to keep them apart.
bool readIdSignature(const std::string& idFile, std::string& signature, std::string& reason) {
    const std::string path = idFile + ".sig";
    const SmallFileRead file = readSmallFile(path, kSmallFileLimit);
    reason.clear();
    if (file.result == SmallFile::Read) {
        signature = file.text;
        return true;
    }
    if (file.result == SmallFile::NotRegular || file.result == SmallFile::TooLarge)
        reason = path + " " + smallFileFault(file, kSmallFileLimit);
    else if (file.result != SmallFile::Absent)
        reason = systemError("could not read", path, file.error);
    return false;
}

std::string linkRefused(const std::string& path) {
    return path +
           " is a symbolic link; this command does not follow links in the password "
           "store, so that a change never reaches files outside it: put the folder or "
           "file itself there, or remove the link";
}

// The path serves only for messages. A missing folder gives an empty descriptor and leaves the
// reason untouched, so a caller that tells this case from a failure must pass an empty reason.
UniqueFd openFolder(int parent, const std::string& name, bool create, const std::string& path,
                    std::string& reason) {
    // An existing name is accepted, as another run may have just made it; whether it is a real
    // folder is settled by the open that follows. Only the last level is made.
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = systemError("could not make the folder", path, errno);
        return UniqueFd();
    }
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) return fd;
    const int error = errno;
    struct stat info;
    // The link test comes before ENOTDIR, since opening a link with these flags can fail with that
    // same error and would be reported as a plain file.
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        reason = linkRefused(path);
    else if (error == ENOTDIR)
        reason = path + " is not a folder; move it out of the password store";
    else if (error != ENOENT)
        reason = systemError("could not open the folder", path, error);
    return fd;
}

// True does not always mean locked: when the folder is missing and is not to be made, absent is
// set and the lock is left as it was.
bool lockFolder(const std::string& folder, bool exclusive, bool create, FolderLock& lock,
                bool& absent, std::string& reason) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kVaultBoundMs);
    absent = false;
    auto pause = std::chrono::milliseconds(1);
    for (bool first = true;; first = false) {
        if (!first && Clock::now() >= deadline) {
            // Any program of the user may lock the folder: who held it is not known.
            reason = "another program (a run of this command, or any program that locks it) held " +
                     folder + " for longer than " + vaultBoundText() +
                     "; nothing was changed, try again";
            return false;
        }
        UniqueFd fd = openFolder(AT_FDCWD, folder, create, folder, reason);
        if (!fd) {
            if (!reason.empty()) return false;
            if (create) continue;  // removed between making and opening it: make it again
            absent = true;
            return true;
        }
        // flock has no time limit of its own, so it is asked without blocking and the loop does
        // the waiting.
        if (::flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
            // The lock holds only while the folder is the one at that path: another program
            // may have removed or replaced it while this run waited.
            struct stat held, now;
            if (::fstat(fd.get(), &held) == 0 && ::lstat(folder.c_str(), &now) == 0 &&
                held.st_dev == now.st_dev && held.st_ino == now.st_ino) {
                lock = FolderLock(std::move(fd));
                return true;
            }
            // Leaving this round closes the descriptor and with it the lock on the stale folder;
            // the next round opens the path anew.
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            reason = systemError("could not lock the folder", folder, errno);
            return false;
        }
        std::this_thread::sleep_for(pause);
        // The waits are 1, 2, 4, 8, 16 and 32 ms, then stay at 32, because 16 is still below the
        // limit when it is doubled.
        if (pause < std::chrono::milliseconds(20)) pause *= 2;
    }
}

bool listFolder(int dir, FolderEntries& found, const std::string& path, std::string& reason) {
    found = FolderEntries();
    // Closing the stream closes its descriptor, so it gets a copy and the caller's stays open,
    // along with any lock held through it. The copy shares the read position, hence the rewind
    // before reading.
    const int copy = ::dup(dir);
    // The stream owns the copy of the descriptor once it is made.
    const std::unique_ptr<DIR, DirClose> stream(copy >= 0 ? ::fdopendir(copy) : nullptr);
    if (!stream) {
        const int error = errno;
        // fdopendir takes over the descriptor only on success, so after a failure the copy is
        // closed here.
        const UniqueFd orphan(copy);
        reason = systemError("could not list the folder", path, error);
        return false;
    }
    ::rewinddir(stream.get());
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // zero before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string name = entry->d_name;
        struct stat info;
        // A name that vanished since it was read is skipped, not treated as a failure.
        if (name == "." || name == ".." ||
            ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            errno = 0;
            continue;
        }
        // The status is that of the link itself, so a link to a folder or an entry is listed as a
        // link only.
        if (S_ISLNK(info.st_mode)) {
            found.links.push_back(name);
        } else if (S_ISDIR(info.st_mode)) {
            found.folders.push_back(name);
        } else if (S_ISREG(info.st_mode)) {
            if (startsWith(name, kTemporaryPrefix) && endsWith(name, kTemporarySuffix))
                found.temporaries.push_back(name);
            else if (endsWith(name, kEntrySuffix))
                found.entries.push_back(name);
        }
        errno = 0;
    }
    const int error = errno;
    if (error != 0) {
        reason = systemError("could not list the folder", path, error);
        return false;
    }
    return true;
}

// The bytes go to a temporary file that is then renamed over the name, so a reader finds the old
// entry or the whole new one, never a part.
bool writeAtomically(int dir, const std::string& name, const std::string& bytes,
                     const std::string& path, std::string& reason) {
    held_signals::changeBegins();
    // Callers hold the folder's lock, so the name needs to be unique only among the runs that
    // died while writing: those files are removed.
    const std::string temporary = kTemporaryPrefix + std::to_string(::getpid()) + kTemporarySuffix;
    ::unlinkat(dir, temporary.c_str(), 0);
    const UniqueFd fd(::openat(dir, temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        reason = systemError("could not write in the folder", path, errno);
        return false;
    }
    bool ok = true;
    int error = 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take less than asked: of 5000 bytes it may take 4096, and the next round
        // offers the remaining 904.
        const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ok = false;
            // A write that takes nothing sets no errno, so EIO stands for it; going on could loop
            // forever.
            error = put < 0 ? errno : EIO;
        } else {
            done += static_cast<std::size_t>(put);
        }
    }
    // The content must reach the disk before the rename, or a crash could leave the name on an
    // empty or partial file.
    if (ok && ::fsync(fd.get()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(dir, temporary.c_str(), 0);
        reason = systemError("could not write the entry in", path, error);
        return false;
    }
    syncFolder(dir);
    return true;
}

// A file already gone counts as removed. The folder is not synced here; that is left to the
// caller.
bool removeFile(int dir, const std::string& name, const std::string& path, std::string& reason) {
    held_signals::changeBegins();
    if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    reason = systemError("could not remove an entry from", path, errno);
    return false;
}

// Time and content come from one descriptor, so they belong to the same file even if the name is
// replaced meanwhile. A link is not followed.
bool readFile(int dir, const std::string& name, std::string& bytes, struct timespec& modified,
              const std::string& path, std::string& reason) {
    const UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info;
    if (!fd || ::fstat(fd.get(), &info) != 0) {
        reason = systemError("could not read an entry in", path, errno);
        return false;
    }
    modified = info.st_mtim;
    return readAll(fd.get(), bytes, path + "/" + name, reason);
}

// Renames and removals are changes to the folder, not to the file, so it is the folder's
// descriptor that is synced.
void syncFolder(int dir) { ::fsync(dir); }

}  // namespace password_store
