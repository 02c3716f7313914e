#include "vault/password-store/git.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "orvshared/handles_posix.h"
#include "orvshared/standard_streams_posix.h"
#include "vault/bound.h"
#include "vault/password-store/store_files.h"
#include "vault/password-store/store_rules.h"

extern char** environ;

namespace password_store {
namespace {

using Clock = std::chrono::steady_clock;

// How long git has to clean up after SIGTERM.
constexpr int kStopGraceMs = 2000;

bool hasGit(const std::string& folder) {
    struct stat info;
    return ::lstat((folder + "/.git").c_str(), &info) == 0;
}

// The environment of git: the caller's, without what would point git at another repository
// (as `pass` clears it), and with a ceiling above the store so that git never looks outside it.
std::vector<std::string> gitEnvironment(const std::string& root) {
    static const char* const kCleared[] = {
        "GIT_DIR=",        "GIT_WORK_TREE=",           "GIT_NAMESPACE=",
        "GIT_INDEX_FILE=", "GIT_INDEX_VERSION=",       "GIT_OBJECT_DIRECTORY=",
        "GIT_COMMON_DIR=", "GIT_CEILING_DIRECTORIES=", "GIT_LITERAL_PATHSPECS="};
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        bool cleared = false;
        for (const char* name : kCleared)
            cleared = cleared || std::strncmp(*e, name, std::strlen(name)) == 0;
        if (!cleared) env.emplace_back(*e);
    }
    env.push_back("GIT_CEILING_DIRECTORIES=" + root + "/..");
    // Entry names may hold "*", "?" or "[": they are names, never patterns.
    env.push_back("GIT_LITERAL_PATHSPECS=1");
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(&s[0]);
    result.push_back(nullptr);
    return result;
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 200) line.resize(200);
    return line;
}

// Stops git and what it started: SIGTERM first, on which git removes its lock files, then
// SIGKILL for whatever is left after a short grace.
void stopGroup(pid_t pid, int& status) {
    ::kill(-pid, SIGTERM);
    const Clock::time_point grace = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (Clock::now() >= grace) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return;
        }
        ::poll(nullptr, 0, 10);
    }
}

}  // namespace

StoreGit::StoreGit(const std::string& root, const std::string& folder) : root_(root) {
    for (std::string dir = folder;; dir = dir.substr(0, dir.rfind('/'))) {
        if (hasGit(dir)) {
            repo_ = dir;
            break;
        }
        if (dir.size() <= root.size() || dir.rfind('/') == std::string::npos) break;
    }
    if (active() && repo_.size() > root_.size()) {
        // A repository below the root: the paths given are shortened to its own.
        prefix_ = repo_.substr(root_.size() + 1) + "/";
    }
}

bool StoreGit::run(const std::vector<std::string>& args, std::string& out, std::string& reason,
                   const std::vector<std::string>& extraEnv) {
    std::vector<std::string> argv = {"git", "-C", repo_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = gitEnvironment(root_);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argp = pointers(argv);
    std::vector<char*> envp = pointers(env);

    // A program of the suite may call with a standard stream closed: the pipes must not take its
    // number, or they would be the child's standard streams as well.
    openClosedStandardStreams();
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        reason = std::string("git could not be started (") + std::strerror(errno) + ")";
        return false;
    }
    UniqueFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        reason = std::string("git could not be started (") + std::strerror(errno) + ")";
        return false;
    }
    UniqueFd errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    // A group of its own, so that a hook git starts is stopped with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "git", &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    outWrite.reset();
    errWrite.reset();
    if (spawned != 0) {
        reason = std::string(
                     "the password store is a git repository, but git could not be "
                     "started (") +
                 std::strerror(spawned) + "); install it (Debian package git)";
        return false;
    }

    // Both pipes are read until git closes them or the bound passes.
    std::string err;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kVaultBoundMs);
    bool timedOut = false;
    while (outRead || errRead) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        char chunk[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            UniqueFd& fd = i == 0 ? outRead : errRead;
            const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
            if (got > 0)
                (i == 0 ? out : err).append(chunk, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                fd.reset();
        }
    }
    int status = 0;
    if (timedOut) {
        stopGroup(pid, status);
        struct stat info;
        const std::string lock = repo_ + "/.git/index.lock";
        reason = "git did not finish within " + vaultBoundText() + " in " + repo_ +
                 " and was stopped; see whether a hook of the repository waits for something";
        if (::lstat(lock.c_str(), &info) == 0)
            reason += ", then remove " + lock + " if no git command runs";
        return false;
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string said = firstLine(err);
        reason = "git " + args.front() + " failed (" +
                 (!said.empty()       ? said
                  : WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                      : "stopped by signal " + std::to_string(WTERMSIG(status))) +
                 ")";
        return false;
    }
    return true;
}

std::vector<std::string> StoreGit::ownPaths(const std::vector<std::string>& paths) const {
    std::vector<std::string> own;
    for (const std::string& path : paths)
        own.push_back(path + "/" == prefix_ ? std::string(".") : path.substr(prefix_.size()));
    return own;
}

std::string StoreGit::recordCommand(const std::string& message) const {
    // A repository below the store's root lies inside orvane/.
    const std::string words = " " + shellWord(prefix_.empty() ? kFolder : ".");
    const std::string git = "git -C " + shellWord(repo_);
    // Where git knows no identity the commit is made under the fallback one, as the run's own.
    std::string identity;
    if (noIdentity_)
        identity = " -c " + shellWord(std::string("user.name=") + kFallbackName) + " -c " +
                   shellWord(std::string("user.email=") + kFallbackEmail);
    return git + " add --all --" + words + " && " + git + identity + " commit -m " +
           shellWord(message) + " --" + words;
}

bool StoreGit::commit(const std::vector<std::string>& paths, const std::string& message,
                      std::string& reason) {
    if (!active()) return true;
    const std::vector<std::string> own = ownPaths(paths);

    // What differs from the last commit under those paths, as git sees it (-z: names
    // unquoted). Only entries count: other files there are the user's, and stay as they are.
    // An entry a failed commit left staged counts too, so that no change of this command's
    // stays behind uncommitted.
    std::string status;
    std::vector<std::string> args = {"status",       "--porcelain", "-z", "--untracked-files=all",
                                     "--no-renames", "--"};
    args.insert(args.end(), own.begin(), own.end());
    if (!run(args, status, reason)) return false;
    std::vector<std::string> changed, unstaged;
    for (const StatusLine& line : parseStatus(status)) {
        if (!isEntryPath(prefix_ + line.path)) continue;
        changed.push_back(line.path);
        // The file differs from what is staged (git refuses to stage a name it finds in
        // neither the folder nor the index).
        if (line.unstaged != ' ') unstaged.push_back(line.path);
    }
    if (changed.empty()) return true;

    // Staged as they are now; then only the paths that differ from the last commit go in it
    // (a file added and removed since is in neither, and git would refuse its name).
    std::string ignored;
    if (!unstaged.empty()) {
        args = {"add", "--all", "--"};
        args.insert(args.end(), unstaged.begin(), unstaged.end());
        if (!run(args, ignored, reason)) return false;
    }
    // What the commit takes: the whole index, as pass commits it, unless something else is
    // staged there (a file the user staged, an entry of another system a failed run left): then
    // only our paths, and what else is staged stays staged.
    std::string staged;
    args = {"diff", "--cached", "--name-only", "-z", "--no-renames"};
    if (!run(args, staged, reason)) return false;
    const StagedChanges split = splitStaged(nulSeparated(staged), own, prefix_);
    if (split.ours.empty()) return true;

    std::string sign;
    args = {"config", "--bool", "--get", "pass.signcommits"};
    run(args, sign, ignored);  // not set: git says so with a failure
    args = {"commit", "--quiet", "-m", message};
    if (sign == "true\n") args.push_back("-S");
    if (split.othersStaged) {
        args.push_back("--");
        args.insert(args.end(), split.ours.begin(), split.ours.end());
    }
    if (run(args, ignored, reason)) return true;
    // git refuses to commit with no identity before it runs a hook: once more, under ours.
    if (run({"var", "GIT_COMMITTER_IDENT"}, ignored, ignored)) return false;
    noIdentity_ = true;
    std::vector<std::string> identity;
    for (const char* who : {"AUTHOR", "COMMITTER"}) {
        identity.push_back(std::string("GIT_") + who + "_NAME=" + kFallbackName);
        identity.push_back(std::string("GIT_") + who + "_EMAIL=" + kFallbackEmail);
    }
    return run(args, ignored, reason, identity);
}

}  // namespace password_store
