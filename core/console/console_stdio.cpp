// Linux console: the C runtime's streams.
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/visible_text.h"

namespace {

// How the terminal reads bytes, as the locale of the environment says: a character set of one
// byte per character (ISO-8859-1, say), or else as UTF-8. The C locale's ASCII says nothing about
// the terminal, which is UTF-8 nearly everywhere, so it counts as UTF-8. The process's own locale
// is left as it is.
ConsoleBytes environmentConsoleBytes() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) return ConsoleBytes::Utf8;
    const bool ascii = std::strcmp(nl_langinfo_l(CODESET, locale), "ANSI_X3.4-1968") == 0;
    const locale_t previous = uselocale(locale);
    const bool singleByte = MB_CUR_MAX == 1;
    uselocale(previous);
    freelocale(locale);
    return singleByte && !ascii ? ConsoleBytes::SingleByte : ConsoleBytes::Utf8;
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
