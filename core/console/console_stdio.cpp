// Linux console: the C runtime's streams.
#include <locale.h>

#include <cstdlib>

#include "console/console.h"
#include "orvshared/visible_text.h"

namespace {

// How the terminal reads bytes, as the locale of the environment says: a character set of one
// byte per character, or else UTF-8. The C and POSIX locales are of one byte per character too:
// nothing there says that the terminal reads UTF-8, and one that reads single bytes takes 0x9B
// as the start of a control sequence wherever it stands, inside a UTF-8 character too. So every
// byte 0x80 to 0x9F is escaped there; for UTF-8 text on a UTF-8 terminal, run in a UTF-8 locale
// (C.UTF-8, say). The process's own locale is left as it is.
ConsoleBytes environmentConsoleBytes() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) return ConsoleBytes::Utf8;
    const locale_t previous = uselocale(locale);
    const bool singleByte = MB_CUR_MAX == 1;
    uselocale(previous);
    freelocale(locale);
    return singleByte ? ConsoleBytes::SingleByte : ConsoleBytes::Utf8;
}

}  // namespace

std::string visibleText(std::string_view text) {
    static const ConsoleBytes console = environmentConsoleBytes();
    return escapeControlBytes(text, console);
}

void writeConsoleText(std::FILE* stream, const std::string& text) {
    if (stream != stdout) std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
    std::fflush(stream);
}
