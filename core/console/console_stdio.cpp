// Linux console: the C runtime's streams.
#include "console/console.h"

void writeConsoleText(std::FILE* stream, const std::string& text) {
    if (stream != stdout) std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
    std::fflush(stream);
}
