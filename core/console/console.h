// Writing a message's text to the console.
#pragma once

#include <cstdio>
#include <string>

// Writes `text` to `stream`, adds a line end unless it ends with one, and flushes. Standard output
// is flushed first, so that a text on standard error stands in order with what went before it.
void writeConsoleText(std::FILE* stream, const std::string& text);
