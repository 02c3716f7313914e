// Linux: the administrator's policy file, at a path fixed when the library is built. Nothing a
// user sets (environment, own files) can move it. It says both which functions are off and
// which vault keeps every user's default logons, and is read once per run (once_per_run.h).
#pragma once

#include <optional>
#include <string>

#include "platform/small_file_posix.h"
#include "policy/policy.h"

// Policy files are a few lines; anything this large is not one.
inline constexpr std::size_t kPolicyFileLimit = 64 * 1024;

// The policy file as read.
struct PolicyRead {
    SmallFileRead file;                    // how reading it went (its text is not kept)
    std::optional<PolicyContent> content;  // the file was read and understood
    PolicyFault fault;                     // the file was read and not understood: where, why
};

// The path of the policy file.
const char* policyFilePath();

// The policy file of this run: read the first time the run asks for it.
PolicyRead policyOfRun();
