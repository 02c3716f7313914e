
#include "platform/setting_lines.h"
#include "policy/policy.h"
#include "vault/vault_choice.h"

namespace {

using setting_lines::trim;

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

// What is wrong with a line that cannot be parsed.
constexpr const char* kNoEquals = "the line is not of the form NUMBER = VALUE";
constexpr const char* kBadNumber =
    "the function number before \"=\" is not a decimal number of at most 9 digits";
constexpr const char* kBadValue =
    "the value after \"=\" is not a decimal number of at most 9 digits";
constexpr const char* kBadVault =
    "the vault after \"vault =\" is neither secret-service nor password-store";

}  // namespace

std::optional<std::set<int>> parsePolicy(std::string_view text, PolicyFault* fault) {
    // Editors on Windows open a UTF-8 file with a byte-order mark; it is not part of the first
    // line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());

    const auto refuse = [fault](std::size_t line,
                                const char* what) -> std::optional<std::set<int>> {
        if (fault != nullptr) *fault = PolicyFault{line, what};
        return std::nullopt;
    };
    std::set<int> off;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::string_view line = setting_lines::next(text);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return refuse(lineNumber, kNoEquals);
        // The vault that every user's default logons go to (read by the vault's choice).
        if (trim(line.substr(0, equals)) == "vault") {
            if (!vaultNamed(trim(line.substr(equals + 1)))) return refuse(lineNumber, kBadVault);
            continue;
        }
        const auto number = parseNumber(trim(line.substr(0, equals)));
        if (!number) return refuse(lineNumber, kBadNumber);
        const auto value = parseNumber(trim(line.substr(equals + 1)));
        if (!value) return refuse(lineNumber, kBadValue);
        if (*value == 0)
            off.insert(static_cast<int>(*number));
        else
            off.erase(static_cast<int>(*number));
    }
    return off;
}
