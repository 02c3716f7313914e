#include "vault/vault_choice.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<VaultKind> vaultNamed(std::string_view name) {
    if (name == "secret-service") return VaultKind::SecretService;
    if (name == "password-store") return VaultKind::PasswordStore;
    return std::nullopt;
}

VaultSetting parseVaultSetting(std::string_view text, bool amongOthers) {
    VaultSetting setting;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        const std::string_view key = trim(line.substr(0, equals));
        if (key != "vault") {
            if (amongOthers) continue;
            setting.ok = false;
            setting.kind.reset();
            setting.error = "line " + std::to_string(number) +
                            " is not of the form \"vault = password-store\" or \"vault = secret-service\"";
            return setting;
        }
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : trim(line.substr(equals + 1));
        const auto kind = vaultNamed(value);
        if (!kind) {
            setting.ok = false;
            setting.kind.reset();
            setting.error = "line " + std::to_string(number) +
                            " names a vault that is neither \"password-store\" nor \"secret-service\"";
            return setting;
        }
        setting.kind = kind;
    }
    return setting;
}
