// Linux policy: the administrator's file, at a path fixed when the library is built. Nothing a
// user sets (environment, own files) can move it.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/handles_posix.h"
#include "policy/policy.h"

#ifndef ORV_POLICY_FILE
#error "ORV_POLICY_FILE must name the policy file"
#endif

namespace {

// Policy files are a few lines; anything this large is not one.
constexpr std::size_t kPolicyFileLimit = 64 * 1024;

}  // namespace

bool policyAllows(int number) {
    const UniqueFile file(std::fopen(ORV_POLICY_FILE, "rb"));
    if (!file) return errno == ENOENT || errno == ENOTDIR;

    std::string text;
    char chunk[4096];
    std::size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (text.size() + got > kPolicyFileLimit) {
            tooLarge = true;
            break;
        }
        text.append(chunk, got);
    }
    const bool readFailed = std::ferror(file.get()) != 0;
    if (readFailed || tooLarge) return false;

    // A file that is there but cannot be understood turns everything off: an administrator's
    // typo must not switch a function back on.
    const auto off = parsePolicy(text);
    return off && off->count(number) == 0;
}
