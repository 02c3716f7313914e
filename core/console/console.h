// Writing a message's text to the console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes `text` to `stream`, adds a line end unless it ends with one, and flushes. Standard output
// is flushed first, so that a text on standard error stands in order with what went before it.
void writeConsoleText(std::FILE* stream, const std::string& text);

// `text` from outside (an insert, a literal line) as it may reach this platform's console: its
// control bytes escaped as orvshared/visible_text.h says.
std::string visibleText(std::string_view text);
