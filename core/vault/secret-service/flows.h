// The set, the clear and the clear all of the Secret Service vault, as plain code over the steps
// of steps.h: the order of the steps, what each answer decides (order.h) and what the run then
// reports (reasons.h). No client library in it, so that the unit tests run every flow against a
// scripted service.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "orvcore/store_result.h"
#include "vault/secret-service/order.h"
#include "vault/secret-service/steps.h"

namespace secret_service {

// The generation of a set that starts now among `items` (nextGeneration in the vault).
using Generations = std::function<std::string(const ItemInfos& items)>;

// Where every keyring of the service is locked, asks it to unlock them before anything searches:
// a search there may wait until its user unlocks one (KeePassXC's does with a single locked
// database), which without a display nobody does. Empty when a search may go out, else the
// reason, naming the keyring: of a clear's when `clearing`, else of a set's or a read's.
std::optional<std::string> openKeyrings(Steps& steps, bool clearing);

// Waits for the encrypted session that open() started. One that the service refused is opened
// once more: kwalletd refuses about one in a hundred (it finds the client's key too short), and a
// new one, with a new key, goes through.
bool sessionReady(Steps& steps);

// Sets the logon of `system` (upper-cased, UTF-8, as `user` is): the system's one item of `user`
// is rewritten in place where the service replaces it, else a new item is written and every
// other item of the system below the one the order keeps is removed.
StoreResult setLogon(Steps& steps, const std::string& system, const std::string& user,
                     std::string_view password, const Generations& generations);

// Removes the items of `system`, or of every system when it is null. Succeeds only when none of
// the items it found is left.
StoreResult clearLogons(Steps& steps, const std::string* system);

}  // namespace secret_service
