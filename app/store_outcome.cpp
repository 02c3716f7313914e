#include "store_outcome.h"

#include "message_numbers.h"
#include "orvlogon.h"
#include "report.h"

int reportStoreOutcome(const StoreResult& result, int confirmation, int failure) {
    if (result.ok()) {
        reportMessage(confirmation, msg::kInformation, nullptr);
        // Done, with something left to the user (a change git did not record): said after.
        if (!result.reason().empty())
            reportMessage(msg::kNotRecorded, msg::kError, result.reason().c_str());
        return kExitSuccess;
    }
    reportMessage(failure, msg::kError, result.reason().c_str());
    return kExitFailure;
}
