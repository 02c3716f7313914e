#include "report.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "orvshared/code_page_win32.h"
#include "orvshared/utf8.h"
#include "orvshared/visible_text.h"
#include "orvshared/wide_console_win32.h"
#endif

#include "message_numbers.h"
#include "orvcore/core_string.h"
#include "orvcore/product_message.h"

void reportMessage(int number, int severity, const char* insert) {
    ProductMessage message(msg::kProduct, msg::kComponent, severity);
    message.loadText(&coreMessageSource, number);
    if (insert != nullptr) {
        // Declared in this order so that the placeholder is released first.
        const CoreString value(insert);
        const CoreString placeholder("%1");
        message.replaceInsert(placeholder, value);
    }
    message.display();
}

namespace {

void showCodePageLine(const char* line) {
    ProductMessage message(msg::kProduct, msg::kComponent, msg::kInformation);
    message.setText(line);
    message.display();
}

#ifdef _WIN32
// `text` in UTF-16; each run of bytes that are part of no UTF-8 character is read in the code page.
std::wstring widened(std::string_view text) {
    std::wstring wide;
    const auto append = [&wide](UINT codePage, std::string_view bytes) {
        if (bytes.empty()) return;
        const int size = static_cast<int>(bytes.size());
        const int units = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
        if (units <= 0) return;
        const std::size_t at = wide.size();
        wide.resize(at + static_cast<std::size_t>(units));
        MultiByteToWideChar(codePage, 0, bytes.data(), size, &wide[at], units);
    };
    std::size_t run = 0;  // where the run of bytes of one kind began
    bool runValid = true;
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded d = utf8::decode(text.substr(at));
        if (d.valid != runValid) {
            append(runValid ? CP_UTF8 : CP_ACP, text.substr(run, at - run));
            run = at;
            runValid = d.valid;
        }
        at += d.length;
    }
    append(runValid ? CP_UTF8 : CP_ACP, text.substr(run));
    return wide;
}
#endif

}  // namespace

void showTextLine(const char* line) {
#ifdef _WIN32
    std::vector<char> inCodePage;
    if (codepage::toCodePage(widened(line).c_str(), inCodePage)) {
        showCodePageLine(inCodePage.data());
        return;
    }
    // The escapes are those of the Linux build, which also covers the C1 controls: these are
    // characters beyond the code page too.
    const std::wstring escaped = widened(escapeControlBytes(line, ConsoleBytes::Utf8));
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && isConsoleHandle(out)) {
        std::fflush(stdout);
        const std::wstring withEnd = escaped + L"\r\n";
        writeWideToConsole(out, withEnd.data(), withEnd.size());
        return;
    }
    codepage::toCodePage(escaped.c_str(), inCodePage);
    showCodePageLine(inCodePage.data());
#else
    showCodePageLine(line);
#endif
}

void writeLineEnd() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
