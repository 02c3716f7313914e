#include <string_view>

#include "message_numbers.h"
#include "network_providers.h"
#include "orvcore/ascii.h"
#include "orvcore/component_context.h"
#include "orvcore/core_string.h"
#include "orvcore/default_logon_store.h"
#include "orvlogon.h"
#include "report.h"
#include "store_outcome.h"

namespace {

// The function number under which an administrator can turn this command off.
constexpr int kLogonFunction = 4301;
constexpr const char* kCatalogueFile = "orvcomsg.dll";

int clearAllDefaultLogons() {
    DefaultLogonStore store;
    return reportStoreOutcome(store.clearAll(), msg::kLogonCleared, msg::kClearFailed);
}

int listNetworkProviders() {
    reportMessage(msg::kProvidersHeading, msg::kInformation, nullptr);
    writeLineEnd();
    return displayNetworkProviders();
}

}  // namespace

int orvlogonMain(int argc, char* argv[]) {
    PasswordArguments passwords(argc, argv);
    ComponentContext context(msg::kComponent);
    context.setMessageCatalog(msg::kCatalogue, CoreString(kCatalogueFile));
    context.activate();
    if (isFunctionAvailable(kLogonFunction) == 0) {
        passwords.wipe();
        return kExitFailure;
    }
    // An argument that did not arrive is refused only where the command reads it: the first one
    // always, since no command can be chosen from it.
    if (argc >= 2 && argv[1] == nullptr) {
        passwords.wipe();
        reportMessage(msg::kArgumentNotHeld, msg::kError, nullptr);
        return kExitFailure;
    }

    const std::string_view first = argc < 2 ? std::string_view() : argv[1];
    const bool usage = argc < 2 || first == "?" || first == "/?";  // byte for byte
    const bool clearAll = !usage && orvcore::equalsIgnoringAsciiCase(first, "/c");
    const bool listing = !usage && orvcore::equalsIgnoringAsciiCase(first, "/d");
    if (!usage && !clearAll && !listing) return runDefaultLogonCommand(argc, argv, passwords);

    // These commands read no argument after the first: a password given there is not used.
    passwords.wipe();
    if (clearAll) return clearAllDefaultLogons();
    if (listing) return listNetworkProviders();
    showUsage();
    return kExitSuccess;
}
