/*
 * Turns the text of vault.conf into a choice of vault and works out that file's path. Parsing ends
 * at the first unacceptable line, and a valid line before it then counts for nothing.
 */
#include "vault/vault_choice.h"

#include <cstdlib>

#include "platform/setting_lines.h"

using setting_lines::trim;

VaultSetting parseVaultSetting(std::string_view text) {
    VaultSetting setting;
    text = setting_lines::withoutByteOrderMark(text);
    // The count goes up for skipped empty lines too, so an error's number fits the file.
    for (int number = 1; !text.empty(); ++number) {
        const std::string_view line = setting_lines::next(text);
        if (line.empty()) continue;
        const std::size_t equals = line.find('=');
        // Without an equals sign the whole line is the key: a bare "vault" passes this test and
        // fails below as an empty name.
        const std::string_view key = trim(line.substr(0, equals));
        if (key != "vault") {
            setting.ok = false;
            setting.kind.reset();
            setting.error = "line " + std::to_string(number) + " is not of the form " +
                            vaultNameList("\"vault = ", "\"", " or ");
            return setting;
        }
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : trim(line.substr(equals + 1));
        const auto kind = vaultNamed(value);
        if (!kind) {
            setting.ok = false;
            setting.kind.reset();
            setting.error = "line " + std::to_string(number) + " names a vault that is neither " +
                            vaultNameList("\"", "\"", " nor ");
            return setting;
        }
        setting.kind = kind;
    }
    return setting;
}

std::string userVaultConfPath(const char* xdgConfigHome, const char* home) {
    // An empty value falls through to HOME just as a relative one such as "conf" does.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/orvane/vault.conf";
    if (home == nullptr || *home == '\0') return std::string();
    return std::string(home) + "/.config/orvane/vault.conf";
}

std::string userVaultConfPath() {
    return userVaultConfPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}
