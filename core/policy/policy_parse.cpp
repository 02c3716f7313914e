#include <utility>

#include "platform/setting_lines.h"
#include "policy/policy.h"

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

}  // namespace

std::optional<PolicyContent> parsePolicy(std::string_view text, PolicyFault* fault) {
    text = setting_lines::withoutByteOrderMark(text);
    const auto refuse = [fault](std::size_t line,
                                std::string what) -> std::optional<PolicyContent> {
        if (fault != nullptr) *fault = PolicyFault{line, std::move(what)};
        return std::nullopt;
    };
    PolicyContent policy;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::string_view line = setting_lines::next(text);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return refuse(lineNumber, kNoEquals);
        // The vault that every user's default logons go to.
        if (trim(line.substr(0, equals)) == "vault") {
            policy.vault = vaultNamed(trim(line.substr(equals + 1)));
            if (!policy.vault)
                return refuse(lineNumber, "the vault after \"vault =\" is neither " +
                                              vaultNameList("", "", " nor "));
            continue;
        }
        const auto number = parseNumber(trim(line.substr(0, equals)));
        if (!number) return refuse(lineNumber, kBadNumber);
        const auto value = parseNumber(trim(line.substr(equals + 1)));
        if (!value) return refuse(lineNumber, kBadValue);
        if (*value == 0)
            policy.off.insert(static_cast<int>(*number));
        else
            policy.off.erase(static_cast<int>(*number));
    }
    return policy;
}
