#include "store_outcome.h"

#include "message_numbers.h"
#include "orvlogon.h"
#include "report.h"

int reportStoreOutcome(const StoreResult& result, int confirmation, int failure) {
    if (result.ok()) {
        reportMessage(confirmation, msg::kInformation, nullptr);
        return kExitSuccess;
    }
    reportMessage(failure, msg::kError, result.reason().c_str());
    return kExitFailure;
}
