// The command's exit codes: scripts test for these two and no others.
#pragma once

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 20;
