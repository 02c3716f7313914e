// The command's entry and the commands it chooses between.
#pragma once

#include "exit_codes.h"

// One run of the command: start-up, the availability test, then the one command that the first
// argument chooses. Returns the exit code, 0 or 20.
int orvlogonMain(int argc, char* argv[]);

// Prints the usage text: sixteen catalogue texts in six groups, each group followed by an empty
// line.
void showUsage();

// Sets or clears the default logon of the system named by argv[1], as the options from argv[2]
// on say. Returns 0 or 20. Overwrites the password's argument once it has been copied.
int runDefaultLogonCommand(int argc, char* argv[]);
