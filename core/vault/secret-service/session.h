// One bounded conversation with the Secret Service: connect, open, store, search and remove, on a
// private main context, where no call may go unanswered longer than the vault's time bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vault/bound.h"
#include "vault/secret-service/call_engine.h"
#include "vault/secret-service/items.h"
#include "vault/secret-service/library.h"
#include "vault/secret-service/reasons.h"
#include "vault/secret-service/steps.h"

namespace secret_service {

// The service's own object.
inline constexpr const char* kServicePath = "/org/freedesktop/secrets";
// The bus itself, as a peer on it.
inline constexpr const char* kBusName = "org.freedesktop.DBus";
inline constexpr const char* kBusPath = "/org/freedesktop/DBus";

// The steps of steps.h over libsecret and GDBus, and the read's search. Every step returns false
// on failure, with reason() saying why for the user. Made only once the client library is loaded.
class Session final : public Steps {
public:
    using Pending = CallEngine::Pending;

    Session();
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to the session bus and opens the Secret Service; with `transfer`, also starts
    // opening the encrypted session that a secret travels in (removing needs none), which the
    // steps that follow need not wait for: ready() waits for it.
    bool open(bool transfer = true) override;
    // Waits for the encrypted session that open() started; true at once when none was.
    bool ready() override;
    // Opens a new encrypted session in place of one that the service refused, or said it could
    // not find, and waits for it: a new proxy of the service, as libsecret keeps a session for
    // the proxy's lifetime. Only while no search is under way.
    bool renewSession() override;
    // Waits, within the vault's bound, until no other run of the command is changing the
    // Secret Service; every operation that changes it calls this before its first change, and
    // the session gives the turn up when it ends (session_turn.cpp). Reads take no turn.
    bool takeTurn() override;
    void giveUpTurn() override { releaseTurn(); }
    // Nothing is held while the vault changes yet.
    void changeBegins() override {}
    void changeEnds() override {}
    // Stores an item of `system`, `user` and `generation` with the password as its secret: a new
    // one in the default keyring when `keyring` is empty; else in `keyring` (a collection's
    // path), replacing an item of it whose attributes include all of these, and `itemPath` is
    // where the service put it.
    bool store(const std::string& system, const std::string& user, const std::string& generation,
               std::string_view password, const std::string& keyring, std::string& itemPath);
    bool write(const NewItem& item, std::string_view password) override {
        std::string path;
        return store(item.system, item.user, item.generation, password, "", path);
    }
    bool rewrite(const NewItem& item, std::string_view password, const std::string& keyring,
                 std::string& path) override {
        return store(item.system, item.user, item.generation, password, keyring, path);
    }
    // Every item of our schema that `match` finds, locked ones too, with the attributes that
    // order them; no secret is loaded.
    bool searchItems(const Match& match, ItemInfos& items) override;
    // Every item of our schema whose attributes include `attrs`. Locked ones are unlocked first,
    // with a prompt where one can be answered (prompt.h); those that stay locked are listed all
    // the same.
    bool searchWithSecrets(GHashTable* attrs, ItemList& items);
    // The object paths of the items of our schema that `match` finds, unlocked and locked
    // apart. Paths only: no item is loaded, which for a thousand items is the difference
    // between one call and a few thousand.
    bool searchPaths(const Match& match, Paths& unlocked, Paths& locked) override;
    // The same in two halves: the search is sent, and answered while other steps run.
    // With `anySchema`, items of every schema are searched: gnome-keyring matches a locked
    // item's attributes but not its schema, so that only such a search lists locked items.
    Ticket beginSearchPaths(const Match& match, bool anySchema) override;
    bool endSearchPaths(Ticket search, Paths& unlocked, Paths& locked) override;
    // One Unlock call for the items at `locked`, its prompt run as prompt.h says (ItemAccess).
    bool unlockItems(const Paths& locked, Paths& unlocked) override;
    // Removes the items at `unlocked`. A locked one cannot go without a prompt: then nothing is
    // removed and the keyring's lock is the reason. A removal that the service answers with "no
    // such method" or "no such interface" goes into `unconfirmed`: that is how gnome-keyring
    // answers for an item that another run has just removed, but a service that cannot remove
    // items answers so too, and only a later search can tell.
    bool removePaths(const Paths& unlocked, const Paths& locked, Paths& unconfirmed) override;
    // The label of a keyring that is locked, or empty when every keyring is unlocked.
    bool lockedKeyring(std::string& label) override;
    // Every keyring that is locked, with its label and the items it shows while locked.
    bool lockedKeyrings(std::vector<LockedKeyring>& keyrings) override;
    bool everyKeyringLocked(std::vector<LockedKeyring>& keyrings, bool& every) override;
    // One Unlock call for the keyrings, its prompt run as prompt.h says for a locked keyring.
    bool unlockKeyrings(const Paths& keyrings, Paths& unlocked) override;
    // Whether the service has a default keyring, where new items go.
    bool hasDefaultKeyring(bool& has) override;
    bool defaultKeyring(std::string& path) override;
    // After a failure or a time-out: one more bound for the calls that follow, all together, to
    // take back what the run wrote or find out what the vault holds.
    void resume() override;

    bool timedOut() const override { return engine_.timedOut(); }
    // Whether the last store failed because the keyring it named is not there (any more).
    bool keyringGone() const override { return keyringGone_; }
    // Whether the last store() rewrote in place only at the price of a prompt (a service that
    // asks its user before one client replaces an item): it was declined, and nothing written.
    bool promptDeclined() const override { return promptDeclined_; }
    // Whether the service said, while the last store() of a new item and its prompt were under
    // way, that its keyrings changed (KeyringChanges).
    bool changedDuringWrite() const override { return changedDuringWrite_; }
    // The service's own words for the first unconfirmed removal.
    const std::string& unconfirmedDetail() const override { return unconfirmedDetail_; }
    const std::string& reason() const override { return reason_; }
    // The kind of error of the last step that failed with one (Other when none had one).
    Fault fault() const override { return fault_; }

private:
    // The engine's calls, with the reason set when one goes unanswered.
    template <typename Start>
    bool call(Start start, ResultPtr& result);
    bool wait(Pending& pending, ResultPtr& result);
    template <typename Start, typename Finish>
    bool many(std::size_t count, Start start, Finish finish);
    // Asks the service for one property of the object at `path`: one call, where a proxy of
    // libsecret's for the object would make three in turn.
    void getProperty(const std::string& path, const char* interface, const char* name,
                     GAsyncReadyCallback callback, gpointer data);
    // The value that getProperty's answer `result` carries, of GVariant type `type`; null, with
    // `error` set, on a failure.
    VariantPtr propertyOf(GAsyncResult* result, const char* type, GError** error);
    // Whether the removal that `result` ends went through or is unconfirmed (false only on a
    // failure).
    bool removed(GAsyncResult* result, const std::string& path, Paths& unconfirmed);
    bool fail(Step step, GError* raw);
    // Begins the encrypted session that open() was asked for, once.
    void beginSession();
    // Whether the service that answered open() has left the bus: it said so, or, after an error
    // that a service that vanished gives, the bus says that its name has no owner.
    bool serviceGone(const GError* error);
    // Whether `error` is the service saying that it cannot find the run's encrypted session.
    bool sessionLost(const GError* error) const;
    // Opens the service (a new proxy of it) into service_.
    bool openService();
    // Gives up the turn, or the place in the queue for it, when the session has either.
    void releaseTurn();
    // The process that owns the name runs take turns with, as the bus tells it; 0 when it does
    // not (within a moment).
    unsigned long turnHolder();
    // One Unlock call for the items or keyrings at `objects`, its prompt run as the caller's
    // scope (prompt.h) says; `unlocked` gets those the service unlocked.
    bool unlockPaths(const Paths& objects, Paths& unlocked);
    // The object paths of the service's keyrings, as it listed them when a step first asked.
    bool keyringPaths(Paths& paths);
    // What kind of error `error` is, for the reason (reasons.h).
    Fault faultOf(const GError* error) const;

    // First, so that it ends last: the objects below release through its context.
    CallEngine engine_;
    ConnectionPtr connection_;
    ServicePtr service_;
    // The service's own name on the bus, where the calls made without libsecret go.
    std::string busName_;
    Pending session_;
    // The searches sent by beginSearchPaths, by their tickets, with the attributes they send.
    std::vector<Pending> searches_;
    // The service's keyrings: asked for by open(), and once listed (keyringPaths).
    Pending keyringList_;
    Paths listedKeyrings_;
    bool keyringsListed_ = false;
    // open() was asked for an encrypted session that has not begun yet.
    bool sessionWanted_ = false;
    // The session that open() started failed: nothing that needs it may go out.
    bool noSession_ = false;
    // The service's name left the bus (the bus's NameOwnerChanged), and the subscription to it.
    bool vanished_ = false;
    guint ownerSignal_ = 0;
    bool keyringGone_ = false;
    bool promptDeclined_ = false;
    bool changedDuringWrite_ = false;
    // The turn: asked for (and then given up at the end), given, and the subscription to the
    // bus's word that it was given.
    bool turnAsked_ = false;
    bool turnGiven_ = false;
    guint turnSignal_ = 0;
    std::string unconfirmedDetail_;
    std::string reason_;
    Fault fault_ = Fault::Other;
};

// Whether DBUS_SESSION_BUS_ADDRESS names a bus.
bool hasBusAddress();
// $XDG_RUNTIME_DIR/bus, or empty when XDG_RUNTIME_DIR is not set.
std::string runtimeBusPath();
// Whether $XDG_RUNTIME_DIR/bus is a socket of this user's, as GDBus asks before it uses one.
bool hasRuntimeBus();

// Whether `error` says that the object is not there (any more).
bool isGone(const GError* error);

template <typename Start>
bool Session::call(Start start, ResultPtr& result) {
    if (engine_.call(start, result)) return true;
    reason_ = vanished_ ? serviceGoneReason(busName_) : timeoutReason(vaultBoundText());
    fault_ = vanished_ ? Fault::ServiceGone : Fault::TimedOut;
    return false;
}

// The calls go out many at a time: the service answers a removal only once it has rewritten its
// keyring file, and waiting for every answer in turn makes clearing a thousand logons take
// several times as long.
template <typename Start, typename Finish>
bool Session::many(std::size_t count, Start start, Finish finish) {
    const CallEngine::Many end = engine_.many(count, start, finish);
    if (end == CallEngine::Many::NoAnswer) {
        reason_ = vanished_ ? serviceGoneReason(busName_) : timeoutReason(vaultBoundText());
        fault_ = vanished_ ? Fault::ServiceGone : Fault::TimedOut;
    }
    return end == CallEngine::Many::Done;
}

}  // namespace secret_service
