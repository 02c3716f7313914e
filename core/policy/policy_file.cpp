// Linux policy: the administrator's file, at a path fixed when the library is built. Nothing a
// user sets (environment, own files) can move it.
//
// No file at that path: every function is on. A file that is there but cannot be read or
// understood turns everything off, so that a fault never switches a function back on; the
// cause goes to the system log (facility LOG_AUTH, level LOG_ERR) once per run, for the
// administrator. A function turned off on purpose is not logged.
#include <syslog.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/small_file_posix.h"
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
    const SmallFileRead file = readSmallFile(ORV_POLICY_FILE, kPolicyFileLimit);
    read.present = file.result != SmallFile::Absent;
    switch (file.result) {
        case SmallFile::Absent:
            return read;
        case SmallFile::Unopenable:
            read.fault = withErrno("cannot be opened", file.error);
            return read;
        case SmallFile::Unreadable:
            read.fault = withErrno("cannot be read", file.error);
            return read;
        case SmallFile::NotRegular:
        case SmallFile::TooLarge:
            read.fault = smallFileFault(file, kPolicyFileLimit);
            return read;
        case SmallFile::Read:
            break;
    }
    PolicyFault fault;
    read.off = parsePolicy(file.text, &fault);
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
