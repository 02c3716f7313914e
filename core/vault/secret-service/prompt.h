// Prompts that the Secret Service hands out, run where someone can answer them: a confirmation
// that a client may use the service (which a service whose confirmation is off completes by
// itself), or the prompt that unlocks a keyring. Within the vault's bound, with an empty window
// id; on a time-out, a failure, SIGINT or SIGTERM the prompt is dismissed.
#pragma once

#include <string>

#include "vault/secret-service/library.h"

namespace secret_service {

// What the prompts that come during a session's next call are about, while the scope lives (one
// per thread at a time): the object whose `Locked` property says whether a prompt unlocks a
// keyring, read when a prompt comes; with no path, `locked` says it.
// A scope made with DeclinePrompts runs no prompt: one that comes is dismissed at once and the
// call fails, for a write that is worth making only without one.
struct DeclinePrompts {};
// A scope made with ItemAccess is about items of `keyring` that this client asked to use: a
// prompt that comes while the keyring is unlocked asks the user whether the client may use them
// (KeePassXC's confirmation of access), which is run only at a display.
struct ItemAccess {
    std::string keyring;
};

class PromptScope {
public:
    PromptScope(std::string lockedPath, const char* lockedInterface);
    explicit PromptScope(bool locked);
    explicit PromptScope(DeclinePrompts);
    explicit PromptScope(ItemAccess access);
    ~PromptScope();
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

    const std::string& lockedPath() const { return lockedPath_; }
    const char* lockedInterface() const { return lockedInterface_; }
    bool locked() const { return locked_; }
    bool declines() const { return declines_; }
    bool access() const { return access_; }
    // Whether a prompt came, and was dismissed, while the scope declined prompts.
    bool declined() const { return declined_; }
    void markDeclined() { declined_ = true; }

private:
    std::string lockedPath_;
    const char* lockedInterface_ = nullptr;
    bool locked_ = false;
    bool declines_ = false;
    bool access_ = false;
    bool declined_ = false;
    PromptScope* outer_ = nullptr;
};

// While it lives, whether the service at `bus` said that its keyrings changed: an item created,
// changed or deleted in any of its collections, or a collection created, changed or deleted (the
// signals of its Collection and Service interfaces). Made before a call is sent, it sees every
// such signal that the service sends while it answers the call and runs the call's prompt.
class KeyringChanges {
public:
    KeyringChanges(GDBusConnection* connection, const std::string& bus);
    ~KeyringChanges();
    KeyringChanges(const KeyringChanges&) = delete;
    KeyringChanges& operator=(const KeyringChanges&) = delete;

    bool seen() const { return seen_; }

private:
    GDBusConnection* connection_;
    guint collections_ = 0;
    guint service_ = 0;
    bool seen_ = false;
};

// Where the service's default keyring is, as an object of its own.
inline constexpr const char* kDefaultAliasPath = "/org/freedesktop/secrets/aliases/default";

// Fills the prompt functions of the command's own service class (library.cpp registers it).
void initServiceClass(gpointer klass, gpointer);

}  // namespace secret_service
