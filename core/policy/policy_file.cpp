// Linux policy: the administrator's file (policy_file.h).
//
// No file at that path: every function is on. A file that is there but cannot be read or
// understood turns everything off, so that a fault never switches a function back on; the
// cause goes to the system log (facility LOG_AUTH, level LOG_ERR) once per run, for the
// administrator. A function turned off on purpose is not logged.
#include "policy/policy_file.h"

#include <syslog.h>

#include <atomic>
#include <cstring>
#include <string>

#include "policy/once_per_run.h"

#ifndef ORV_POLICY_FILE
#error "ORV_POLICY_FILE must name the policy file"
#endif

namespace {

PolicyRead readPolicyFile() {
    PolicyRead read;
    read.file = readSmallFile(ORV_POLICY_FILE, kPolicyFileLimit);
    if (read.file.result != SmallFile::Read) return read;
    read.content = parsePolicy(read.file.text, &read.fault);
    read.file.text.clear();
    return read;
}

std::string withErrno(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Why the file turns everything off, for the system log.
std::string refusal(const PolicyRead& read) {
    switch (read.file.result) {
        case SmallFile::Unopenable:
            return withErrno("cannot be opened", read.file.error);
        case SmallFile::Unreadable:
            return withErrno("cannot be read", read.file.error);
        case SmallFile::NotRegular:
        case SmallFile::TooLarge:
            return smallFileFault(read.file, kPolicyFileLimit);
        case SmallFile::Absent:
        case SmallFile::Read:
            break;
    }
    return "line " + std::to_string(read.fault.line) + ": " + read.fault.what;
}

// Once per run, however often the policy is asked.
void logRefusedPolicy(const std::string& fault) {
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    syslog(LOG_AUTH | LOG_ERR, "policy file %s %s; every function is turned off", ORV_POLICY_FILE,
           fault.c_str());
}

}  // namespace

const char* policyFilePath() { return ORV_POLICY_FILE; }

PolicyRead policyOfRun() {
    static OncePerRun<PolicyRead> policy;
    return policy.get(activeRunNumber(), readPolicyFile);
}

bool policyAllows(int number) {
    const PolicyRead read = policyOfRun();
    if (read.file.result == SmallFile::Absent) return true;
    if (!read.content) {
        logRefusedPolicy(refusal(read));
        return false;
    }
    return read.content->off.count(number) == 0;
}
