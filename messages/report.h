// The two ways the command shows text, and its one write of its own: a bare line end.
#pragma once

// Shows catalogue message `number` with `severity`; a non-null `insert` replaces "%1" in its
// text (an empty insert is still an insert).
void reportMessage(int number, int severity, const char* insert);

// Shows `line`, unchanged, as an information message.
void showTextLine(const char* line);

// Writes one line end to standard output and flushes it: an empty line between two texts.
void writeLineEnd();
