// Windows console: each text goes out in one write, with CR LF line ends already in place.
//
// Writing through the C runtime's text mode would give the same bytes, but Wine's runtime
// translates a text-mode stream one character at a time, a system call each: the usage text
// alone took longer than starting the process. The runtime's buffer is flushed first, so the
// text stands in order with the command's own line ends, which do go through the runtime.
//
// The texts are in the ANSI code page, as the arguments are. A console decodes the bytes that
// WriteFile gives it in its own output code page, the OEM one (437 or 850 where the ANSI one is
// 1252), so every letter beyond ASCII would come out as another: to a console the text goes as
// UTF-16 through WriteConsoleW. A file or a pipe gets the bytes as they are, which is what a
// script that reads them expects.
#include <windows.h>

#include <vector>

#include "console/console.h"
#include "orvshared/visible_text.h"
#include "orvshared/wide_console_win32.h"

namespace {

constexpr DWORD kFileChunk = 0x10000;

void writeBytes(HANDLE handle, const std::string& out) {
    const char* data = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = left > kFileChunk ? kFileChunk : static_cast<DWORD>(left);
        if (WriteFile(handle, data, chunk, &written, nullptr) == 0 || written == 0) return;
        data += written;
        left -= written;
    }
}

// False when the text cannot be converted; nothing has been written then.
bool writeToConsole(HANDLE handle, const std::string& out) {
    const int size = static_cast<int>(out.size());
    const int wideSize = MultiByteToWideChar(CP_ACP, 0, out.data(), size, nullptr, 0);
    if (wideSize <= 0) return false;
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideSize));
    MultiByteToWideChar(CP_ACP, 0, out.data(), size, wide.data(), wideSize);
    writeWideToConsole(handle, wide.data(), wide.size());
    return true;
}

}  // namespace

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
    if (isConsoleHandle(handle) && writeToConsole(handle, out)) return;
    writeBytes(handle, out);
}
