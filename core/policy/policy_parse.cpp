
#include "policy/policy.h"

#include "vault/vault_choice.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number without sign, fitting an int.
std::optional<long> parseNumber(std::string_view s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<std::set<int>> parsePolicy(std::string_view text) {
    std::set<int> off;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        // The vault that every user's default logons go to (read by the vault's choice).
        if (trim(line.substr(0, equals)) == "vault") {
            if (!vaultNamed(trim(line.substr(equals + 1)))) return std::nullopt;
            continue;
        }
        const auto number = parseNumber(trim(line.substr(0, equals)));
        const auto value = parseNumber(trim(line.substr(equals + 1)));
        if (!number || !value) return std::nullopt;
        if (*value == 0)
            off.insert(static_cast<int>(*number));
        else
            off.erase(static_cast<int>(*number));
    }
    return off;
}
