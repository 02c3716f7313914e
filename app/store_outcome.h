// Reporting the outcome of a default-logon store operation.
//
// The command looks at what the store answers on purpose. A vault that is locked, missing or
// refusing must never be confirmed as "set" or "cleared": a script that tests the exit code would
// go on believing in a logon that is not there. So a failed store shows 1464 (set) or 1465
// (clear) with the vault's reason and ends with 20, and a system name that the store cannot hold
// (over 235 bytes) is refused with 1466 before anything is stored.
#pragma once

#include "orvcore/store_result.h"

// Shows `confirmation` when `result` is a success and returns 0, followed by 1468 with the
// store's notice when it has one (the change is made, its record is not); otherwise shows `failure`
// with the vault's reason as its insert and returns 20. A signal held during the change is named
// after (1469): the run then ends by it when the store is destroyed.
int reportStoreOutcome(const StoreResult& result, int confirmation, int failure);
