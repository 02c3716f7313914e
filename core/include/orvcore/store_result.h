// The outcome of one default-logon store operation.
#pragma once

#include <string>
#include <utility>

class StoreResult {
public:
    static StoreResult success() { return StoreResult(true, {}); }
    // `reason` names the cause and a hint for the user, as sentences that end with a full stop;
    // it never holds a password.
    static StoreResult failure(std::string reason) { return StoreResult(false, std::move(reason)); }

    bool ok() const { return ok_; }
    const std::string& reason() const { return reason_; }

private:
    StoreResult(bool ok, std::string reason) : ok_(ok), reason_(std::move(reason)) {}
    bool ok_;
    std::string reason_;
};
