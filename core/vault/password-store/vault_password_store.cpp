// Linux vault for machines without a desktop session: the store of `pass`, the standard Unix
// password manager. One entry per system, orvane/SYSTEM/USERID (a .gpg file), whose decrypted
// content is the password as typed, so that `pass show orvane/SYSTEM/USERID` prints it.
//
// Each system has a folder of its own holding one entry. A change is made under an exclusive
// lock of the orvane/ folder, so that runs at once on one store take turns: a set writes the new
// entry first and then removes the system's other entries, and what a run reports is what the
// store holds when it ends. The password is encrypted in memory before the lock is taken, so
// the turns are short; reads take the lock shared and decrypt after letting it go.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvcore/secret.h"
#include "vault/password-store/crypto.h"
#include "vault/password-store/git.h"
#include "vault/password-store/names.h"
#include "vault/password-store/store_files.h"
#include "vault/select_linux.h"
#include "vault/vault.h"

namespace password_store {
namespace {

constexpr std::size_t kSuffixLength = std::char_traits<char>::length(kEntrySuffix);

// The name of entry file `file` as `pass` gives it: without the .gpg.
std::string entryName(const std::string& file) {
    return file.substr(0, file.size() - kSuffixLength);
}

// The store's path of entry file `file` of a system's folder, as `pass` names it.
std::string entryPath(const std::string& system, const std::string& file) {
    return std::string(kFolder) + "/" + system + "/" + entryName(file);
}

// The same entry's file, from the store's root: what git records.
std::string entryFile(const std::string& system, const std::string& file) {
    return std::string(kFolder) + "/" + system + "/" + file;
}

// The folder and file names of one default logon.
struct Names {
    std::string system;  // the system's folder, in orvane/
    std::string entry;   // the user's entry, NAME.gpg
};

bool fits(const std::string& name, const char* what, std::string& reason) {
    if (name.size() <= kNameMax) return true;
    reason = std::string("the ") + what +
             " holds so many characters that the password store must write as %XX that its "
             "name would be longer than the 255 bytes a file name can have; use fewer of them";
    return false;
}

// A link named as an entry is never read, replaced or removed: what it points to may be any
// file. The whole change is refused before anything is written, so that the store holds
// what it held.
bool noLinkedEntry(const FolderEntries& found, const std::string& folder, std::string& reason) {
    for (const std::string& name : found.links) {
        if (name.size() > kSuffixLength &&
            name.compare(name.size() - kSuffixLength, kSuffixLength, kEntrySuffix) == 0) {
            reason = linkRefused(folder + "/" + name);
            return false;
        }
    }
    return true;
}

class PasswordStoreVault final : public Vault {
public:
    StoreResult store(std::string_view system, std::string_view user,
                      std::string_view password) override {
        std::string reason;
        Names names{encodeName(system), encodeName(user) + kEntrySuffix};
        if (!fits(names.system, "system name", reason) || !fits(names.entry, "user ID", reason))
            return StoreResult::failure(reason);
        std::string root;
        if (!findStore(root, reason)) return StoreResult::failure(reason);
        const std::string folder = root + "/" + kFolder;
        const std::string systemFolder = folder + "/" + names.system;

        std::vector<std::string> keys;
        std::string idFile, cipher;
        if (!storeKeys(root, systemFolder, keys, idFile, reason) ||
            !encryptTo(keys, idFile, password, cipher, reason))
            return StoreResult::failure(reason);

        FolderLock lock;
        bool absent = false;
        if (!lockFolder(folder, true, true, lock, absent, reason))
            return StoreResult::failure(reason);
        const UniqueFd dir = openFolder(lock.fd(), names.system, true, systemFolder, reason);
        if (!dir) return StoreResult::failure(reason);
        FolderEntries found;
        if (!listFolder(dir.get(), found, systemFolder, reason) ||
            !noLinkedEntry(found, systemFolder, reason))
            return StoreResult::failure(reason);
        if (!writeAtomically(dir.get(), names.entry, cipher, systemFolder, reason))
            return StoreResult::failure(reason);

        // One entry per system: what an earlier set left under another user ID goes now that
        // the new one is in place, and with it anything a run that died while writing left.
        for (const std::string& name : found.entries) {
            if (name == names.entry) continue;
            if (!removeFile(dir.get(), name, systemFolder, reason))
                return StoreResult::failure(reason);
        }
        for (const std::string& name : found.temporaries)
            removeFile(dir.get(), name, systemFolder, reason);
        reason.clear();
        syncFolder(dir.get());

        StoreGit git(root, systemFolder);
        if (!git.commit(
                {std::string(kFolder) + "/" + names.system},
                "Add given password for " + entryPath(names.system, names.entry) + " to store.",
                reason))
            return StoreResult::failure(uncommitted("holds the new default logon", reason));
        return StoreResult::success();
    }

    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) override {
        logon.reset();
        std::string reason, root;
        const std::string systemName = encodeName(system);
        if (!findStore(root, reason)) return StoreResult::failure(reason);
        const std::string folder = root + "/" + kFolder;
        const std::string systemFolder = folder + "/" + systemName;

        std::string cipher, user;
        {
            FolderLock lock;
            bool absent = false;
            if (!lockFolder(folder, false, false, lock, absent, reason))
                return StoreResult::failure(reason);
            if (absent) return StoreResult::success();
            const UniqueFd dir = openFolder(lock.fd(), systemName, false, systemFolder, reason);
            if (!dir) return reason.empty() ? StoreResult::success() : StoreResult::failure(reason);
            FolderEntries found;
            if (!listFolder(dir.get(), found, systemFolder, reason) ||
                !noLinkedEntry(found, systemFolder, reason))
                return StoreResult::failure(reason);
            // A system has one entry; should another program have added more, the newest counts.
            struct timespec newest = {0, 0};
            for (const std::string& name : found.entries) {
                const auto decoded = decodeName(entryName(name));
                if (!decoded) continue;
                std::string bytes;
                struct timespec modified;
                if (!readFile(dir.get(), name, bytes, modified, systemFolder, reason))
                    return StoreResult::failure(reason);
                if (user.empty() || modified.tv_sec > newest.tv_sec ||
                    (modified.tv_sec == newest.tv_sec && modified.tv_nsec > newest.tv_nsec)) {
                    newest = modified;
                    user = *decoded;
                    cipher = std::move(bytes);
                }
            }
        }
        if (cipher.empty()) return StoreResult::success();

        DefaultLogon found;
        if (!decryptEntry(cipher, found.password, reason)) return StoreResult::failure(reason);
        found.user = user;
        logon.emplace(std::move(found));
        return StoreResult::success();
    }

    StoreResult remove(std::string_view system) override {
        const std::string systemName = encodeName(system);
        // A name too long for the store has nothing stored under it.
        if (systemName.size() > kNameMax) return StoreResult::success();
        return removeMatching(&systemName);
    }

    StoreResult removeAll() override { return removeMatching(nullptr); }

private:
    static std::string uncommitted(const char* holds, const std::string& reason) {
        return std::string("the password store ") + holds +
               ", but git did not record the change (" + reason +
               "); commit it with pass git commit once git works again";
    }

    // Removes the entries of one system, or of every system, with the folders they leave empty.
    // Nothing else of the store goes: files in orvane/ that are not entries of a system's
    // folder (a .gpg-id, say) stay, and so do the folders that hold them.
    static StoreResult removeMatching(const std::string* system) {
        std::string reason, root;
        if (!findStore(root, reason)) return StoreResult::failure(reason);
        const std::string folder = root + "/" + kFolder;
        FolderLock lock;
        bool absent = false;
        if (!lockFolder(folder, true, false, lock, absent, reason))
            return StoreResult::failure(reason);
        if (absent) return StoreResult::success();

        std::vector<std::string> systems;
        if (system != nullptr) {
            systems.push_back(*system);
        } else if (!listSystems(lock.fd(), folder, systems, reason)) {
            return StoreResult::failure(reason);
        }
        std::vector<std::string> changed;
        for (const std::string& name : systems) {
            const std::string systemFolder = folder + "/" + name;
            UniqueFd dir = openFolder(lock.fd(), name, false, systemFolder, reason);
            if (!dir) {
                if (!reason.empty()) return StoreResult::failure(reason);
                continue;
            }
            FolderEntries found;
            if (!listFolder(dir.get(), found, systemFolder, reason) ||
                !noLinkedEntry(found, systemFolder, reason))
                return StoreResult::failure(reason);
            for (const std::string& entry : found.entries) {
                if (!removeFile(dir.get(), entry, systemFolder, reason))
                    return StoreResult::failure(reason);
                changed.push_back(entryFile(name, entry));
            }
            for (const std::string& temporary : found.temporaries)
                removeFile(dir.get(), temporary, systemFolder, reason);
            reason.clear();
            syncFolder(dir.get());
            dir.reset();
            ::unlinkat(lock.fd(), name.c_str(), AT_REMOVEDIR);  // stays when it holds more
        }
        syncFolder(lock.fd());

        // Committed even when this run removed nothing: a removal an earlier run could not
        // commit is recorded now.
        StoreGit git(root, system != nullptr ? folder + "/" + *system : folder);
        if (changed.empty() && !git.active()) return StoreResult::success();
        const std::string scope =
            system != nullptr ? std::string(kFolder) + "/" + *system : std::string(kFolder);
        const std::string message =
            system != nullptr && changed.size() == 1
                ? "Remove " + entryName(changed.front()) + " from store."
                : "Remove " +
                      (system != nullptr ? std::string(kFolder) + "/" + *system
                                         : std::string(kFolder)) +
                      " from store.";
        if (!git.commit({scope}, message, reason))
            return StoreResult::failure(uncommitted("no longer holds the default logon", reason));
        return StoreResult::success();
    }

    // The folders of orvane/ that are systems' folders: their names are of this command's making.
    static bool listSystems(int dir, const std::string& folder, std::vector<std::string>& systems,
                            std::string& reason) {
        FolderEntries found;
        if (!listFolder(dir, found, folder, reason)) return false;
        for (const std::string& name : found.links) {
            if (decodeName(name)) {
                reason = linkRefused(folder + "/" + name);
                return false;
            }
        }
        for (const std::string& name : found.folders)
            if (decodeName(name)) systems.push_back(name);
        return true;
    }
};

}  // namespace
}  // namespace password_store

std::unique_ptr<Vault> makePasswordStoreVault() {
    return std::make_unique<password_store::PasswordStoreVault>();
}
