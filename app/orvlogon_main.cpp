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
    ComponentContext context(msg::kComponent);
    context.setMessageCatalog(msg::kCatalogue, CoreString(kCatalogueFile));
    context.activate();
    if (isFunctionAvailable(kLogonFunction) == 0) return kExitFailure;

    if (argc < 2) {
        showUsage();
        return kExitSuccess;
    }
    // "?" and "/?" match byte for byte; the option words match in either case.
    const std::string_view first = argv[1];
    if (first == "?" || first == "/?") {
        showUsage();
        return kExitSuccess;
    }
    if (equalsIgnoringAsciiCase(first, "/c")) return clearAllDefaultLogons();
    if (equalsIgnoringAsciiCase(first, "/d")) return listNetworkProviders();
    return runDefaultLogonCommand(argc, argv);
}
