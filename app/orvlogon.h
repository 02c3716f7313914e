// The command's entry and the commands it chooses between.
#pragma once

#include "exit_codes.h"
#include "password_arguments.h"

// One run of the command: start-up, the availability test, then the one command that the first
// argument chooses. Returns the exit code, 0 or 20. An argument that the platform could not hand
// over exactly is a null pointer in argv: a run that reads it ends there with message 1467, at its
// place in the order of reading; a run that never reads it (after "/c" first, say) goes on.
int orvlogonMain(int argc, char* argv[]);

// Prints the usage text: sixteen catalogue texts in six groups, each group followed by an empty
// line.
void showUsage();

// Sets or clears the default logon of the system named by argv[1], as the options from argv[2]
// on say. Returns 0 or 20. `passwords` are argv's: a password it uses is overwritten once it has
// been copied, and all of them before the store is made and before an error is shown, but for the
// argument that message 87 shows, which goes once the message is out.
int runDefaultLogonCommand(int argc, char* argv[], PasswordArguments& passwords);
