// What the set and the clears ask of the Secret Service, one step at a time: the interface that
// their flows (flows.h) are written over. Session (session.h) takes these steps over libsecret
// and GDBus; the unit tests take them in a scripted service in memory. Plain types only.
//
// Every step returns false on failure, with reason() saying why for the user and fault() what
// kind of failure it was. A prompt that the service hands out is run inside the step that asked
// for it; its outcome comes back as the step's fault (a dismissal, no answer, a refusal).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vault/secret-service/order.h"
#include "vault/secret-service/reasons.h"

namespace secret_service {

// The object paths of items.
using Paths = std::vector<std::string>;

// Which items of the command's schema a search is about: those of one system, or of every system
// (null), and of one generation, or of any (null). The strings are the caller's.
struct Match {
    const std::string* system = nullptr;
    const std::string* generation = nullptr;
};

// The attributes of an item that a set writes.
struct NewItem {
    const std::string& system;
    const std::string& user;
    const std::string& generation;
};

class Steps {
public:
    virtual ~Steps() = default;

    // Opens the service; with `transfer`, also starts opening the encrypted session that a
    // secret travels in, which ready() waits for (a clear needs none).
    virtual bool open(bool transfer) = 0;
    virtual bool ready() = 0;
    // Opens a new encrypted session in place of one that the service refused to open
    // (Fault::SessionRefused) or said it could not find (Fault::SessionLost), and waits for it.
    virtual bool renewSession() = 0;

    // Waits, within the bound, until no other run of the command is changing the service; every
    // flow that changes it takes the turn before its first change and gives it up at its end.
    virtual bool takeTurn() = 0;
    virtual void giveUpTurn() = 0;
    // The flows say where their change of the vault starts (before the first write or removal)
    // and where it ends (after the last removal or the taking back of a write): a run stopped in
    // between may leave the vault half-changed.
    virtual void changeBegins() = 0;
    virtual void changeEnds() = 0;

    // Writes a new item into the default keyring.
    virtual bool write(const NewItem& item, std::string_view password) = 0;
    // Writes into `keyring` (a collection's path) replacing an item of it whose attributes
    // include all of these, where the service does so; `path` is where the service put it.
    // keyringGone() and promptDeclined() say why one that failed wrote nothing.
    virtual bool rewrite(const NewItem& item, std::string_view password, const std::string& keyring,
                         std::string& path) = 0;

    // Every item that `match` finds, locked ones too, with the attributes that order them.
    virtual bool searchItems(const Match& match, ItemInfos& items) = 0;
    // The paths of the items that `match` finds, unlocked and locked apart.
    virtual bool searchPaths(const Match& match, Paths& unlocked, Paths& locked) = 0;
    // The same in two halves, so that the search is answered while other steps run. With
    // `anySchema`, items of every schema are searched (by their attributes alone): only such a
    // search lists gnome-keyring's locked items.
    using Ticket = std::size_t;
    virtual Ticket beginSearchPaths(const Match& match, bool anySchema) = 0;
    virtual bool endSearchPaths(Ticket search, Paths& unlocked, Paths& locked) = 0;

    // Asks the service to let this client use the items at `locked`, all of the command's schema,
    // as the protocol has it: one Unlock call for all of them, and the prompt it hands out run
    // where someone can answer it (the unlock of a locked keyring, or the question whether this
    // client may use items of an open one, which KeePassXC asks for every item another client
    // made). `unlocked` gets those the service has unlocked for this client.
    virtual bool unlockItems(const Paths& locked, Paths& unlocked) = 0;

    // Removes the items at `unlocked`; with any `locked`, nothing, and the lock is the reason.
    // A removal answered as if the object had no such method goes into `unconfirmed`: an item
    // another run has just removed, or a service that cannot remove; only a search can tell.
    virtual bool removePaths(const Paths& unlocked, const Paths& locked, Paths& unconfirmed) = 0;

    // The label of a locked keyring, or empty when none is locked.
    virtual bool lockedKeyring(std::string& label) = 0;
    // Every locked keyring, with its label and the items it shows while locked.
    virtual bool lockedKeyrings(std::vector<LockedKeyring>& keyrings) = 0;
    // The same, and whether they are every keyring of the service (false when it has none).
    // Where every one is locked, a search may wait until its user unlocks one: KeePassXC's does
    // so with a single locked database, and a command must not wait for a window it opened.
    virtual bool everyKeyringLocked(std::vector<LockedKeyring>& keyrings, bool& every) = 0;
    // Asks the service to unlock the keyrings at `keyrings` in one Unlock call, its prompt run
    // only where someone can answer it (prompt.h); `unlocked` gets those it unlocked.
    virtual bool unlockKeyrings(const Paths& keyrings, Paths& unlocked) = 0;
    virtual bool hasDefaultKeyring(bool& has) = 0;
    // The path of the keyring that the default alias names, where new items go; empty for none.
    virtual bool defaultKeyring(std::string& path) = 0;

    // After a failure or a time-out: one more bound for every step that follows.
    virtual void resume() = 0;

    // How the last step that failed went.
    virtual bool timedOut() const = 0;
    virtual bool keyringGone() const = 0;
    virtual bool promptDeclined() const = 0;
    // Whether the service said, while the last write and the prompt it handed out were under
    // way, that the items of a keyring, or its keyrings, changed.
    virtual bool changedDuringWrite() const = 0;
    virtual const std::string& unconfirmedDetail() const = 0;
    virtual const std::string& reason() const = 0;
    virtual Fault fault() const = 0;
};

}  // namespace secret_service
