// Windows console: each text goes out in one write, with CR LF line ends already in place.
//
// Writing through the C runtime's text mode would give the same bytes, but Wine's runtime
// translates a text-mode stream one character at a time, a system call each: the usage text
// alone took longer than starting the process. The runtime's buffer is flushed first, so the
// text stands in order with the command's own line ends, which do go through the runtime.
#include <windows.h>

#include "console/console.h"
#include "console/visible_text.h"

// The console shows the ANSI code page, in which 0x80 to 0x9F are letters and signs.
std::string visibleText(std::string_view text) {
    return escapeControlBytes(text, ConsoleBytes::AnsiCodePage);
}

void writeConsoleText(std::FILE* stream, const std::string& text) {
    std::fflush(stdout);
    if (stream != stdout) std::fflush(stream);

    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    if (text.empty() || text.back() != '\n') out += "\r\n";

    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const char* data = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
        if (WriteFile(handle, data, chunk, &written, nullptr) == 0 || written == 0) return;
        data += written;
        left -= written;
    }
}
