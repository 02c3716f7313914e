// The outcome of one default-logon store operation.
#pragma once

#include <string>
#include <utility>

class StoreResult {
public:
    static StoreResult success() { return StoreResult(true, {}); }
    // A success that comes with a notice for the user, written as a reason is: what is done but
    // could not be finished around it, or which of several stored logons a read used.
    static StoreResult success(std::string notice) { return StoreResult(true, std::move(notice)); }
    // `reason` names the cause and a hint for the user, as sentences that end with a full stop;
    // it never holds a password.
    static StoreResult failure(std::string reason) { return StoreResult(false, std::move(reason)); }

    bool ok() const { return ok_; }
    // A failure's reason, or a success's notice (empty when it has none).
    const std::string& reason() const { return reason_; }

private:
    StoreResult(bool ok, std::string reason) : ok_(ok), reason_(std::move(reason)) {}
    bool ok_;
    std::string reason_;
};
