#include "store_outcome.h"

#include "message_numbers.h"
#include "orvcore/signals.h"
#include "orvlogon.h"
#include "report.h"

namespace {

int reportOutcome(const StoreResult& result, int confirmation, int failure) {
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

}  // namespace

int reportStoreOutcome(const StoreResult& result, int confirmation, int failure) {
    const int exitCode = reportOutcome(result, confirmation, failure);
    // A signal that came during the change was held until now; it ends the run once the store
    // goes, after this message.
    if (const char* held = orvcore::heldSignal())
        reportMessage(msg::kSignalHeld, msg::kError, held);
    return exitCode;
}
