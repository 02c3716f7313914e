// A Secret Service in memory that takes the steps of the vault's flows (steps.h), and between any
// two of its calls does what a script says another run or program does: writes an item, removes
// one, locks a keyring, holds the turn; and answers a call as a service may (a prompt that
// completes, is dismissed or never answers, a refusal, a call that never answers, before or after
// the service acted on it).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/secret-service/steps.h"

namespace scripted {

using secret_service::Fault;
using secret_service::ItemInfos;
using secret_service::Match;
using secret_service::NewItem;
using secret_service::Paths;

inline const std::string kLogin = "/org/freedesktop/secrets/collection/login";
inline const std::string kSecond = "/org/freedesktop/secrets/collection/second";
// The keyring that a service keeps in memory only.
inline const std::string kSession = "/org/freedesktop/secrets/collection/session";

struct Item {
    std::string path;
    std::string keyring;
    std::string system;
    std::string user;
    std::string generation;
    std::string secret;
    // Of the command's schema; another program's item may have a "system" attribute too.
    bool ours = true;
    // Locked for this client while its keyring is open (KeePassXC's access confirmation).
    bool locked = false;
};

struct Keyring {
    std::string path;
    std::string label;
    bool locked = false;
    // Whether it shows its Items while it is locked.
    bool showsItems = true;
};

// How a prompt that a call gets ends. Refused: it completes without what was asked for (the
// user denied access to the items). Vanishes: the service ends while the prompt is shown.
enum class Prompt { None, Completes, Dismissed, NoAnswer, NotRun, Refused, Vanishes };

// The name the service had on the bus, which a run names once the service has left it.
inline const std::string kServiceName = ":1.7";

// The calls of steps.h, as a script names them.
enum class Call {
    Open,
    Ready,
    Renew,
    Turn,
    Write,
    Rewrite,
    SearchItems,
    SearchPaths,
    BeginSearch,
    EndSearch,
    Remove,
    Unlock,
    LockedKeyring,
    LockedKeyrings,
    HasDefault,
    EveryLocked,
    UnlockKeyrings,
    DefaultKeyring,
};
const char* nameOf(Call call);

// How the service answers one call.
enum class Answer {
    AsService,
    TimeOut,     // no answer within the bound, and nothing done
    ActTimeOut,  // done, and the answer never came
    Refuse,      // refused with the event's fault, nothing done
    ActRefuse,   // refused with the event's fault although done
    WriteEmpty,  // a write refused that left its item without the secret
    ActGone,     // done, and the service ended before it answered
};

// Everything that is in the service, and how it behaves.
struct World {
    std::vector<Keyring> keyrings{{kLogin, "Login", false, true}};
    std::vector<Item> items;
    // The collection that the default alias names; empty for none.
    std::string defaultKeyring = kLogin;
    // CreateItem with REPLACE replaces an item whose attributes include the new one's.
    bool replaces = true;
    // A rewrite in place asks its user first (KeePassXC), which a set declines.
    bool asksToReplace = false;
    // A search by the schema lists no item of a locked keyring (gnome-keyring).
    bool schemaHidesLocked = true;
    // A removal of an item that is gone is answered "no such method" (gnome-keyring).
    bool goneRemovalUnconfirmed = false;
    // Every removal is answered "no such method", and nothing goes.
    bool cannotRemove = false;
    // The prompt that unlocks the default keyring for a write, and a confirmation of a write.
    Prompt unlock = Prompt::NotRun;
    Prompt confirm = Prompt::None;
    // The prompt of an Unlock call for items locked for this client in an open keyring
    // (KeePassXC's confirmation of access): not run, as without a display, unless set.
    Prompt access = Prompt::NotRun;
    // The service has ended: every call fails so, from the one it ended during.
    bool gone = false;
    // Another program owns the turn, and gives it up within the bound or keeps it.
    bool turnHeld = false;
    bool turnReleasedInTime = false;
    int nextItem = 100;
    // Every logon written whole, as "USER:SECRET", by the command or anyone else.
    std::vector<std::string> whole;
    // How many items others removed (remove() below; the command's removals are not counted).
    int removedByOthers = 0;

    std::string add(const std::string& keyring, const std::string& system, const std::string& user,
                    const std::string& generation, const std::string& secret, bool ours = true);
    // What another run or program removes.
    void remove(const std::string& path);
    Keyring* keyring(const std::string& path);
    // The items and keyrings, each as a line, for telling whether they changed.
    std::vector<std::string> shape() const;
    // The command's items of `system`, as "USER:SECRET", in the order the service lists them.
    std::vector<std::string> logonsOf(const std::string& system) const;
};

// What another run or program does just before the command's `nth` call of `call` (1 for the
// first), or when `atCall` is set, before its call of that number whatever it is; and how the
// service answers that call. What it does before a write happens while the write and its prompt
// are under way, as the run sees it: the service signals the change to the run.
struct Event {
    Call call;
    int nth = 1;
    int atCall = 0;
    std::function<void(World&)> before;
    Answer answer = Answer::AsService;
    Fault fault = Fault::Other;
};

class Service final : public secret_service::Steps {
public:
    Service(World& world, std::vector<Event> script) : world_(world), script_(std::move(script)) {}

    bool open(bool transfer) override;
    bool ready() override;
    bool renewSession() override;
    bool takeTurn() override;
    void giveUpTurn() override;
    void changeBegins() override;
    void changeEnds() override;
    bool write(const NewItem& item, std::string_view password) override;
    bool rewrite(const NewItem& item, std::string_view password, const std::string& keyring,
                 std::string& path) override;
    bool searchItems(const Match& match, ItemInfos& items) override;
    bool searchPaths(const Match& match, Paths& unlocked, Paths& locked) override;
    Ticket beginSearchPaths(const Match& match, bool anySchema) override;
    bool endSearchPaths(Ticket search, Paths& unlocked, Paths& locked) override;
    bool unlockItems(const Paths& locked, Paths& unlocked) override;
    bool removePaths(const Paths& unlocked, const Paths& locked, Paths& unconfirmed) override;
    bool lockedKeyring(std::string& label) override;
    bool lockedKeyrings(std::vector<secret_service::LockedKeyring>& keyrings) override;
    bool everyKeyringLocked(std::vector<secret_service::LockedKeyring>& keyrings,
                            bool& every) override;
    bool unlockKeyrings(const Paths& keyrings, Paths& unlocked) override;
    bool hasDefaultKeyring(bool& has) override;
    bool defaultKeyring(std::string& path) override;
    void resume() override;

    bool timedOut() const override { return timedOut_; }
    bool keyringGone() const override { return keyringGone_; }
    bool promptDeclined() const override { return promptDeclined_; }
    bool changedDuringWrite() const override { return changedDuringWrite_; }
    const std::string& unconfirmedDetail() const override { return unconfirmedDetail_; }
    const std::string& reason() const override { return reason_; }
    Fault fault() const override { return fault_; }

    // Every call, in order, as "Name" (a write or removal made outside the turn or outside the
    // change is marked so), and whether the turn and the change were left as they must be.
    const std::vector<std::string>& trace() const { return trace_; }
    bool holdsTurn() const { return ownTurn_; }
    bool inChange() const { return inChange_; }
    // Writes or removals made without the turn, or outside a change.
    int outOfTurn() const { return outOfTurn_; }
    int outOfChange() const { return outOfChange_; }
    // The generations of the items this run wrote.
    const std::vector<std::string>& written() const { return written_; }
    int calls() const { return calls_; }
    // The paths that each Unlock call asked for.
    const std::vector<Paths>& unlocks() const { return unlocks_; }
    // Whether a search went out while every keyring was locked, where KeePassXC's waits.
    bool searchedAllLocked() const { return searchedAllLocked_; }

private:
    // Runs the script's event for the call, if any; false, with the reason, when the call fails
    // before the service acts on it. `answer` says how the call ends once it acted.
    bool enter(Call call, secret_service::Step step, Answer& answer);
    // The call's end after the service acted: false for a refusal or a time-out.
    bool leave(secret_service::Step step, Answer answer);
    bool fail(secret_service::Step step, Fault fault, const std::string& detail = "");
    bool timeOut();
    // The locked keyrings, as lockedKeyrings() lists them.
    void listLocked(std::vector<secret_service::LockedKeyring>& keyrings) const;
    void changed();
    // The items that `match` finds; `anySchema` as in beginSearchPaths.
    void find(const Match& match, bool anySchema, Paths& unlocked, Paths& locked);
    bool store(const NewItem& item, std::string_view password, const std::string& keyring,
               bool replace, std::string& path, Answer answer);

    World& world_;
    std::vector<Event> script_;
    Event current_;
    std::vector<int> counts_ = std::vector<int>(32, 0);
    int calls_ = 0;
    std::vector<std::pair<Paths, Paths>> searches_;
    std::vector<std::string> trace_;
    std::vector<std::string> written_;
    std::vector<Paths> unlocks_;
    // The answers that the end of each search gets, by ticket.
    std::vector<Answer> searchAnswers_;
    bool searchedAllLocked_ = false;
    bool ownTurn_ = false;
    bool inChange_ = false;
    int outOfTurn_ = 0;
    int outOfChange_ = 0;
    bool timedOut_ = false;
    bool keyringGone_ = false;
    bool promptDeclined_ = false;
    bool changedDuringWrite_ = false;
    std::string unconfirmedDetail_;
    std::string reason_;
    Fault fault_ = Fault::Other;
};

}  // namespace scripted
