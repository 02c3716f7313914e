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

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvcore/secret.h"
#include "vault/clear_all_reason.h"
#include "vault/password-store/crypto.h"
#include "vault/password-store/git.h"
#include "vault/password-store/names.h"
#include "vault/password-store/store_files.h"
#include "vault/password-store/store_rules.h"
#include "vault/select_linux.h"
#include "vault/vault.h"

namespace password_store {
namespace {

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
        if (isEntryFile(name)) {
            reason = linkRefused(folder + "/" + name);
            return false;
        }
    }
    return true;
}

// With PASSWORD_STORE_SIGNING_KEY set, as `pass` has it, a .gpg-id counts only with a valid
// detached signature (.gpg-id.sig) by one of the keys it names: whoever could change .gpg-id in a
// shared store would otherwise receive every password set from then on. False with `reason`.
bool vouchedFor(const std::string& idFile, const std::string& idText, std::string& reason) {
    const char* variable = std::getenv("PASSWORD_STORE_SIGNING_KEY");
    if (variable == nullptr || *variable == '\0') return true;
    const std::string hint =
        "; sign it again with one of those keys (pass init does when the variable is set), or "
        "check who changed it";
    const std::vector<std::string> listed = signingKeys(variable);
    if (listed.empty()) {
        reason =
            "PASSWORD_STORE_SIGNING_KEY names no key as pass needs it, a fingerprint of 40 "
            "upper-case hexadecimal digits (several separated by blanks), so no .gpg-id can be "
            "trusted and nothing is encrypted; give the fingerprints of the keys that sign "
            ".gpg-id";
        return false;
    }
    std::string signature;
    if (!readIdSignature(idFile, signature, reason)) {
        if (reason.empty())
            reason = "PASSWORD_STORE_SIGNING_KEY is set and " + idFile + " has no signature (" +
                     idFile + ".sig), so its keys are not trusted and nothing is encrypted" + hint;
        else
            reason += ", so the keys of " + idFile + " are not trusted" + hint;
        return false;
    }
    std::vector<std::string> signers;
    if (!goodSigners(idText, signature, signers, reason)) return false;
    if (signedByListed(signers, listed)) return true;
    reason = idFile + ".sig is no valid signature of " + idFile +
             " by a key that PASSWORD_STORE_SIGNING_KEY names, so its keys are not trusted and "
             "nothing is encrypted" +
             hint;
    return false;
}

// The store's operations, whose reasons are built from the clauses of the parts below.
class PasswordStore {
public:
    StoreResult store(std::string_view system, std::string_view user, std::string_view password) {
        // pass reads an entry's first line as its password: a line end would cut it short.
        if (password.find('\n') != std::string_view::npos)
            return StoreResult::failure(
                "the password holds a line end (LF), which the password store cannot keep: pass "
                "and this command read only the first line of an entry as its password; give a "
                "password without one, or keep this logon in the Secret Service");
        std::string reason;
        Names names{encodeName(system), encodeName(user) + kEntrySuffix};
        if (!fits(names.system, "system name", reason) || !fits(names.entry, "user ID", reason))
            return StoreResult::failure(reason);
        std::string root;
        if (!findStore(root, reason)) return StoreResult::failure(reason);
        const std::string folder = root + "/" + kFolder;
        const std::string systemFolder = folder + "/" + names.system;

        std::vector<std::string> keys;
        std::string idFile, idText, cipher;
        if (!storeKeys(root, systemFolder, keys, idFile, idText, reason) ||
            !vouchedFor(idFile, idText, reason) ||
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

        return recorded(
            StoreGit(root, systemFolder), {std::string(kFolder) + "/" + names.system},
            "Add given password for " + entryPath(names.system, names.entry) + " to store.");
    }

    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) {
        logon.reset();
        std::string reason, root;
        const std::string systemName = encodeName(system);
        if (!findStore(root, reason)) return StoreResult::failure(reason);
        const std::string folder = root + "/" + kFolder;
        const std::string systemFolder = folder + "/" + systemName;

        std::string cipher, user, notice;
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
            // A system has one entry; should another program have added more, the read takes
            // one by a rule that stays the same in every clone of the store, and says so.
            std::vector<std::string> files, users;
            for (const std::string& name : found.entries) {
                if (const auto decoded = decodeName(entryName(name))) {
                    files.push_back(name);
                    users.push_back(*decoded);
                }
            }
            if (files.empty()) return StoreResult::success();
            const std::size_t chosen = chosenEntry(users);
            user = users[chosen];
            if (files.size() > 1) {
                notice = "the password store holds " + std::to_string(files.size()) +
                         " entries for the system (";
                for (std::size_t i = 0; i < files.size(); ++i)
                    notice += (i > 0 ? ", " : "") + entryPath(systemName, files[i]);
                notice += "); the read uses " + entryPath(systemName, files[chosen]) +
                          ", the first by user ID in byte order; set the default logon again to "
                          "keep one";
            }
            struct timespec modified;
            if (!readFile(dir.get(), files[chosen], cipher, modified, systemFolder, reason))
                return StoreResult::failure(reason);
        }
        if (cipher.empty()) return StoreResult::success(notice);

        DefaultLogon found;
        bool blankFirstLine = false;
        if (!decryptEntry(cipher, found.password, blankFirstLine, reason))
            return StoreResult::failure(reason);
        if (blankFirstLine)
            notice += std::string(notice.empty() ? "" : "; ") + "the entry " +
                      entryPath(systemName, encodeName(user) + kEntrySuffix) +
                      " starts with a line end, so its password (its first line) is empty";
        found.user = user;
        logon.emplace(std::move(found));
        return StoreResult::success(notice);
    }

    StoreResult remove(std::string_view system) {
        const std::string systemName = encodeName(system);
        // A name too long for the store has nothing stored under it.
        if (systemName.size() > kNameMax) return StoreResult::success();
        return removeMatching(&systemName);
    }

    StoreResult removeAll() { return removeMatching(nullptr); }

private:
    // Records the change in git's history. A change git cannot record is made all the same:
    // a success whose notice says why, and the command that records it.
    static StoreResult recorded(StoreGit git, const std::vector<std::string>& scope,
                                const std::string& message) {
        std::string reason;
        if (git.commit(scope, message, reason)) return StoreResult::success();
        return StoreResult::success("git did not record it in the password store's history (" +
                                    reason + "); run " + git.recordCommand(message) +
                                    " to record it");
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
        // A link named as an entry anywhere refuses the whole clear before anything goes.
        std::vector<FolderEntries> listed(systems.size());
        for (std::size_t i = 0; i < systems.size(); ++i)
            if (!listSystem(lock.fd(), folder, systems[i], listed[i], reason))
                return StoreResult::failure(reason);

        // A clear all goes on past a system it cannot clear, so that one folder it may not
        // write keeps no other system's logon; what it removed is recorded all the same.
        std::vector<std::string> changed, kept;
        std::string cause;
        std::size_t cleared = 0;
        for (std::size_t i = 0; i < systems.size(); ++i) {
            const std::size_t before = changed.size();
            if (clearFolder(lock.fd(), folder, systems[i], listed[i], changed, reason)) {
                cleared += changed.size() > before ? 1 : 0;
                continue;
            }
            if (cause.empty()) cause = reason;
            kept.push_back(decodeName(systems[i]).value_or(systems[i]));
        }
        syncFolder(lock.fd());

        // Committed even when this run removed nothing: a removal an earlier run could not
        // commit is recorded now.
        StoreGit git(root, system != nullptr ? folder + "/" + *system : folder);
        const std::string scope =
            system != nullptr ? std::string(kFolder) + "/" + *system : std::string(kFolder);
        const std::string message = system != nullptr && changed.size() == 1
                                        ? "Remove " + entryName(changed.front()) + " from store."
                                        : "Remove " + scope + " from store.";
        StoreResult record = changed.empty() && !git.active()
                                 ? StoreResult::success()
                                 : recorded(std::move(git), {scope}, message);
        if (cause.empty()) return record;
        if (system == nullptr) cause = partialClearAllReason(cause, cleared, kept, kept.size());
        if (!record.reason().empty()) cause += "; what was removed: " + record.reason();
        return StoreResult::failure(cause);
    }

    // Lists the system folder `name` of `folder` into `found`: nothing when it is not there.
    // False with `reason` when it cannot be listed or holds a link named as an entry.
    static bool listSystem(int folderFd, const std::string& folder, const std::string& name,
                           FolderEntries& found, std::string& reason) {
        const std::string systemFolder = folder + "/" + name;
        const UniqueFd dir = openFolder(folderFd, name, false, systemFolder, reason);
        if (!dir) return reason.empty();
        return listFolder(dir.get(), found, systemFolder, reason) &&
               noLinkedEntry(found, systemFolder, reason);
    }

    // Removes what `found` lists of the system folder `name` of `folder`, and the folder once
    // empty; the store's paths of the removed entries are added to `changed`. False with
    // `reason` when an entry is left.
    static bool clearFolder(int folderFd, const std::string& folder, const std::string& name,
                            const FolderEntries& found, std::vector<std::string>& changed,
                            std::string& reason) {
        if (found.entries.empty() && found.temporaries.empty()) {
            ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
            return true;
        }
        const std::string systemFolder = folder + "/" + name;
        UniqueFd dir = openFolder(folderFd, name, false, systemFolder, reason);
        if (!dir) return reason.empty();
        bool ok = true;
        for (const std::string& entry : found.entries) {
            if (removeFile(dir.get(), entry, systemFolder, reason))
                changed.push_back(entryFile(name, entry));
            else
                ok = false;
        }
        std::string ignored;
        for (const std::string& temporary : found.temporaries)
            removeFile(dir.get(), temporary, systemFolder, ignored);
        syncFolder(dir.get());
        dir.reset();
        if (ok) ::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);  // stays when it holds more
        return ok;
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

// Every reason and notice of the password store gets its full stop here.
class PasswordStoreVault final : public Vault {
public:
    StoreResult store(std::string_view system, std::string_view user,
                      std::string_view password) override {
        return asSentence(store_.store(system, user, password));
    }
    StoreResult lookup(std::string_view system, std::optional<DefaultLogon>& logon) override {
        return asSentence(store_.lookup(system, logon));
    }
    StoreResult remove(std::string_view system) override {
        return asSentence(store_.remove(system));
    }
    StoreResult removeAll() override { return asSentence(store_.removeAll()); }

private:
    PasswordStore store_;
};

}  // namespace
}  // namespace password_store

std::unique_ptr<Vault> makePasswordStoreVault() {
    return std::make_unique<password_store::PasswordStoreVault>();
}
