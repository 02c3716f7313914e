// Reporting the outcome of a default-logon store operation.
#pragma once

#include "orvcore/store_result.h"

// Shows `confirmation` when `result` is a success and returns 0; otherwise shows `failure` with
// the vault's reason as its insert and returns 20.
int reportStoreOutcome(const StoreResult& result, int confirmation, int failure);
