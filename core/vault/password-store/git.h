// The password store's git history: when the store (or the folder of an entry) is a git
// repository, as `pass git init` makes it, each change is committed as `pass` commits it.
#pragma once

#include <string>
#include <vector>

namespace password_store {

class StoreGit {
public:
    // The repository that holds `folder` of the store at `root`: the nearest of `folder` and
    // the folders above it, up to `root`, that has a .git. Empty when there is none.
    StoreGit(const std::string& root, const std::string& folder);

    bool active() const { return !repo_.empty(); }

    // Records the changes of the entries under `paths` (files or folders, relative to the
    // store's root; added, changed or removed, staged by an earlier run or not) as one commit
    // with `message`. Entries with no change are left out; with none, nothing is committed.
    // Other files there are left as they are. Every git run is bounded, and stopped with what
    // it started when it runs out. False with `reason` on failure.
    // A repository whose git knows no identity (a fresh server, a container) commits under
    // kFallbackName <kFallbackEmail>.
    bool commit(const std::vector<std::string>& paths, const std::string& message,
                std::string& reason);

    // The shell command that records what commit() could not, for the user to run: every
    // change under orvane/ as one commit with `message`, under the fallback identity where
    // commit() found that git knows none.
    std::string recordCommand(const std::string& message) const;

    static constexpr const char* kFallbackName = "orvlogon";
    static constexpr const char* kFallbackEmail = "orvlogon@localhost";

private:
    // Runs git with `args` in the repository, with `extraEnv` added to its environment; its
    // standard output goes to `out`.
    bool run(const std::vector<std::string>& args, std::string& out, std::string& reason,
             const std::vector<std::string>& extraEnv = {});
    // `paths` from the store's root as the repository names them.
    std::vector<std::string> ownPaths(const std::vector<std::string>& paths) const;

    std::string root_;
    std::string repo_;
    std::string prefix_;       // the repository's path to the store's root, "" or ending in "/"
    bool noIdentity_ = false;  // commit() found that git knows no identity
};

}  // namespace password_store
