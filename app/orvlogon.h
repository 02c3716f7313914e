// The command's entry and the commands it chooses between.
#pragma once

#include "exit_codes.h"

// One run of the command: start-up, the availability test, then the one command that the first
// argument chooses. Returns the exit code, 0 or 20. An argument that the platform could not hand
// over exactly is a null pointer in argv: the run then ends with message 1467 before any command.
int orvlogonMain(int argc, char* argv[]);

// Prints the usage text: sixteen catalogue texts in six groups, each group followed by an empty
// line.
void showUsage();

// Sets or clears the default logon of the system named by argv[1], as the options from argv[2]
// on say. Returns 0 or 20. Every password argument is overwritten before the run's message is
// shown: a password it uses once it has been copied, any other as the run ends.
int runDefaultLogonCommand(int argc, char* argv[]);

// Overwrites the argument after every "/p" (either case) among argv[from] to argv[argc - 1], for
// arguments the command will not read. Null entries are skipped.
void wipePasswordArguments(int from, int argc, char* argv[]);
