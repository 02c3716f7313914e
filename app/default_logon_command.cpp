#include <cstring>
#include <string_view>

#include "message_numbers.h"
#include "orvcore/ascii.h"
#include "orvcore/default_logon_store.h"
#include "orvcore/secret.h"
#include "orvlogon.h"
#include "report.h"
#include "store_outcome.h"

namespace {

// Capacities include the ending zero byte. The system name's buffer is the one the suite's
// logon records have room for; longer names are refused rather than cut, since a cut name would
// set or clear the logon of another system.
constexpr std::size_t kSystemNameCapacity = 236;
constexpr std::size_t kUserIdCapacity = 11;
constexpr std::size_t kPasswordCapacity = 257;

// Copies `text` into `buffer`; the caller has checked that it fits.
template <std::size_t N>
void copyInto(char (&buffer)[N], std::string_view text) {
    static_assert(N > 0);
    const std::size_t size = text.size() < N ? text.size() : N - 1;
    std::memcpy(buffer, text.data(), size);
    buffer[size] = '\0';
}

// Wipes a buffer on every way out of the function that owns it.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size) : data_(data), size_(size) {}
    ~WipeOnExit() { orvcore::wipeSecret(data_, size_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* data_;
    std::size_t size_;
};

bool isOption(const char* argument, const char* option) {
    return argument != nullptr && orvcore::equalsIgnoringAsciiCase(argument, option);
}

// Ends the run with `number`. The passwords are wiped before the message is shown, but for
// argv[shown], the argument that the message shows (0: none), which goes once it is out.
int refuse(int number, PasswordArguments& passwords, char* argv[] = nullptr, int shown = 0) {
    passwords.wipe(shown);
    reportMessage(number, msg::kError, shown != 0 ? argv[shown] : nullptr);
    passwords.wipe();
    return kExitFailure;
}

}  // namespace

int runDefaultLogonCommand(int argc, char* argv[], PasswordArguments& passwords) {
    char systemName[kSystemNameCapacity];
    char userId[kUserIdCapacity] = "";
    char password[kPasswordCapacity] = "";
    const WipeOnExit passwordWipe(password, sizeof password);
    bool clear = false;

    const std::string_view system = argv[1];
    if (system.size() >= kSystemNameCapacity) return refuse(msg::kSystemNameTooLong, passwords);
    copyInto(systemName, system);
    orvcore::upperAsciiInPlace(systemName);

    // An argument that did not arrive (a null pointer) is refused where it is read: in an option
    // position, or as the value of "/u" or "/p" once the rules before its length have passed.
    for (int i = 2; i < argc; ++i) {
        const bool isLast = i + 1 >= argc;
        if (argv[i] == nullptr) return refuse(msg::kArgumentNotHeld, passwords);
        if (isOption(argv[i], "/u")) {
            if (isLast || (isOption(argv[i + 1], "/p") && password[0] == '\0'))
                return refuse(msg::kUserIdMissing, passwords);
            if (argv[i + 1] == nullptr) return refuse(msg::kArgumentNotHeld, passwords);
            const std::string_view value = argv[i + 1];
            if (value.size() >= kUserIdCapacity) return refuse(msg::kUserIdTooLong, passwords);
            copyInto(userId, value);
            ++i;
        } else if (isOption(argv[i], "/p")) {
            if (isLast || (isOption(argv[i + 1], "/u") && userId[0] == '\0'))
                return refuse(msg::kPasswordMissing, passwords);
            if (argv[i + 1] == nullptr) return refuse(msg::kArgumentNotHeld, passwords);
            char* value = argv[i + 1];
            const std::size_t size = std::strlen(value);
            if (size >= kPasswordCapacity) return refuse(msg::kPasswordTooLong, passwords);
            copyInto(password, std::string_view(value, size));
            // The argument is the process's own copy, which others can read from its command
            // line while it runs: the password now lives in our buffer only.
            orvcore::wipeSecret(value, size);
            ++i;
        } else if (isOption(argv[i], "/c")) {
            clear = true;
        } else {
            return refuse(msg::kArgumentNotAccepted, passwords, argv, i);
        }
    }

    // Every argument is read: no password is left in them when the vault is asked.
    passwords.wipe();
    DefaultLogonStore store;
    if (clear) {
        orvcore::wipeSecret(password, sizeof password);  // not used when clearing
        return reportStoreOutcome(
            store.clearSystem(systemName, userId[0] != '\0' ? userId : nullptr), msg::kLogonCleared,
            msg::kClearFailed);
    }
    if (userId[0] == '\0') return refuse(msg::kUserIdMissing, passwords);
    if (password[0] == '\0') return refuse(msg::kPasswordMissing, passwords);

    orvcore::upperAsciiInPlace(userId);
    const StoreResult result = store.setDefaultLogon(systemName, userId, password, 0);
    orvcore::wipeSecret(password, sizeof password);
    return reportStoreOutcome(result, msg::kLogonSet, msg::kSetFailed);
}
