#include "console/visible_text.h"

#include "orvshared/utf8.h"

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

bool isC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string escapeControlBytes(std::string_view text, ConsoleBytes console) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (isC0OrDel(byte)) {
            appendEscaped(out, byte);
            ++at;
            continue;
        }
        if (console == ConsoleBytes::SingleByte && byte >= 0x80 && byte <= 0x9F) {
            appendEscaped(out, byte);
            ++at;
            continue;
        }
        if (console != ConsoleBytes::Utf8 || byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const utf8::Decoded d = utf8::decode(text.substr(at));
        if (d.valid && d.codePoint >= 0x80 && d.codePoint <= 0x9F) {
            for (std::size_t i = 0; i < d.length; ++i)
                appendEscaped(out, static_cast<unsigned char>(text[at + i]));
        } else if (d.valid) {
            out.append(text, at, d.length);
        } else if (byte <= 0x9F) {
            appendEscaped(out, byte);
        } else {
            out += static_cast<char>(byte);  // not UTF-8, but no control either: shown as it is
        }
        at += d.length;
    }
    return out;
}
