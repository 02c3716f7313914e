// The two ways the command shows text, and its one write of its own: a bare line end.
#pragma once

// Shows catalogue message `number` with `severity`; a non-null `insert` replaces "%1" in its
// text (an empty insert is still an insert).
void reportMessage(int number, int severity, const char* insert);

// Shows `line`, UTF-8, unchanged, as an information message. On Windows a line that the ANSI
// code page holds goes out in it, as every message does; one that it does not goes to a console
// through its UTF-16, and to a file or a pipe in the code page with "?" for each character that
// the code page lacks, its control characters escaped as on Linux. A byte that is part of no
// UTF-8 character stands for the code page's character of that byte.
void showTextLine(const char* line);

// Writes one line end to standard output and flushes it: an empty line between two texts.
void writeLineEnd();
