// Linux console: the C runtime's streams.
#include "console/console.h"
#include "console/visible_text.h"

std::string visibleText(std::string_view text) {
    return escapeControlBytes(text, ConsoleBytes::Utf8);
}

void writeConsoleText(std::FILE* stream, const std::string& text) {
    if (stream != stdout) std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
    std::fflush(stream);
}
