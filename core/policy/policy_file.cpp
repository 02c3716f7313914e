// Linux policy: the administrator's file, at a path fixed when the library is built. Nothing a
// user sets (environment, own files) can move it.
//
// No file at that path: every function is on. A file that is there but cannot be read or
// understood turns everything off, so that a fault never switches a function back on; the
// cause goes to the system log (facility LOG_AUTH, level LOG_ERR) once per run, for the
// administrator. A function turned off on purpose is not logged.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/handles_posix.h"
#include "policy/policy.h"

#ifndef ORV_POLICY_FILE
#error "ORV_POLICY_FILE must name the policy file"
#endif

namespace {

// Policy files are a few lines; anything this large is not one.
constexpr std::size_t kPolicyFileLimit = 64 * 1024;

// The policy as read: absent (every function on), turned-off numbers, or refused with a cause.
struct PolicyRead {
    bool present = false;
    std::optional<std::set<int>> off;
    std::string fault;  // why `off` is empty when present
};

std::string withErrno(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

PolicyRead readPolicyFile() {
    PolicyRead read;
    // Without blocking: a FIFO or a device at the path must not hold up the command. O_NOCTTY
    // keeps a terminal there from becoming the process's own.
    const UniqueFd fd(::open(ORV_POLICY_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR) return read;
        read.present = true;
        read.fault = withErrno("cannot be opened", errno);
        return read;
    }
    read.present = true;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        read.fault = withErrno("cannot be examined", errno);
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.fault = "is not a regular file";
        return read;
    }

    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.fault = withErrno("cannot be read", errno);
            return read;
        }
        if (got == 0) break;
        if (text.size() + static_cast<std::size_t>(got) > kPolicyFileLimit) {
            read.fault = "is larger than " + std::to_string(kPolicyFileLimit) + " bytes";
            return read;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }

    PolicyFault fault;
    read.off = parsePolicy(text, &fault);
    if (!read.off) read.fault = "line " + std::to_string(fault.line) + ": " + fault.what;
    return read;
}

// Once per run, however often the policy is asked.
void logRefusedPolicy(const std::string& fault) {
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    syslog(LOG_AUTH | LOG_ERR, "policy file %s %s; every function is turned off", ORV_POLICY_FILE,
           fault.c_str());
}

}  // namespace

bool policyAllows(int number) {
    const PolicyRead read = readPolicyFile();
    if (!read.present) return true;
    if (!read.off) {
        logRefusedPolicy(read.fault);
        return false;
    }
    return read.off->count(number) == 0;
}
