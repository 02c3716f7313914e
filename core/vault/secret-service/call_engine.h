// The bounded asynchronous calls of one vault operation: every call goes out on a private main
// context, and none may go unanswered longer than the vault's bound. Knows nothing of what the
// calls are; the Secret Service steps (session.h) make them.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "vault/bound.h"
#include "vault/secret-service/library.h"

namespace secret_service {

// The slot that an asynchronous call completes. Shared with the call's callback, which may run
// after the engine gave up waiting (or never): the callback owns its own reference.
struct Completion {
    bool done = false;
    ResultPtr result;
};

// The callback of every call: `data` is a new std::shared_ptr<Completion>, which it takes.
void complete(GObject* source, GAsyncResult* result, gpointer data);

class CallEngine {
public:
    // Rounds of idle work run when the engine ends; a few are ever needed.
    static constexpr int kDrainLimit = 64;
    // Calls of one kind (removals, item loads) sent before the first is answered.
    static constexpr std::size_t kCallsInFlight = 64;

    // A call sent and not yet waited for, so that calls that do not depend on each other can be
    // under way together. Its bound runs from when it was sent.
    struct Pending {
        std::shared_ptr<Completion> completion;
        std::chrono::steady_clock::time_point sent;
    };

    // How a run of many calls ended.
    enum class Many { Done, Refused, NoAnswer };

    CallEngine();
    ~CallEngine();
    CallEngine(const CallEngine&) = delete;
    CallEngine& operator=(const CallEngine&) = delete;

    // Starts a call: `start` gets the callback and its data.
    template <typename Start>
    Pending begin(Start start) {
        Pending pending{std::make_shared<Completion>(), std::chrono::steady_clock::now()};
        sent_.push_back(pending.completion);
        start(complete, new std::shared_ptr<Completion>(pending.completion));
        return pending;
    }
    // Runs the context until the call answers or its bound passes; false when it did not answer.
    bool wait(Pending& pending, ResultPtr& result);
    template <typename Start>
    bool call(Start start, ResultPtr& result) {
        Pending pending = begin(start);
        return wait(pending, result);
    }
    // Makes `count` calls, many in flight at once, each answer handed to `finish` (index,
    // result) in the order the calls went out; stops at the first that `finish` refuses. The
    // bound starts afresh with every answer, so that it catches a silent vault, not a large one.
    template <typename Start, typename Finish>
    Many many(std::size_t count, Start start, Finish finish);

    // Runs the context until `done` is true, for at most `ms` (or the bound, if less is left of
    // it); false when it is still not.
    bool runUntil(const bool& done, unsigned ms);

    // After a failure or a time-out: one more bound for the calls that follow, all together.
    void resume();
    // Cancels every call still under way and gives each the grace to say so, so that nothing of
    // them outlives the engine; then drops every answer. The engine makes no calls after it.
    void settle();

    bool timedOut() const { return timedOut_; }
    GCancellable* cancellable() const { return cancellable_.get(); }
    GMainContext* context() const { return context_.get(); }

private:
    // Starts the bound afresh: it limits how long the vault may leave one call unanswered.
    void restartBound(unsigned ms = kVaultBoundMs);
    bool waitFor(const Completion& completion);
    static gboolean onBound(gpointer data);
    static gboolean onGrace(gpointer data);

    ContextPtr context_;
    CancellablePtr cancellable_;
    SourcePtr bound_;
    SourcePtr grace_;
    // Every call sent one at a time or many at once, so that none is left under way at the end.
    std::vector<std::shared_ptr<Completion>> sent_;
    bool timedOut_ = false;
    bool abandoned_ = false;
    bool resumed_ = false;
};

template <typename Start, typename Finish>
CallEngine::Many CallEngine::many(std::size_t count, Start start, Finish finish) {
    std::deque<std::pair<std::shared_ptr<Completion>, std::size_t>> inFlight;
    std::size_t next = 0;
    while (next < count || !inFlight.empty()) {
        for (; next < count && inFlight.size() < kCallsInFlight; ++next) {
            inFlight.emplace_back(std::make_shared<Completion>(), next);
            sent_.push_back(inFlight.back().first);
            start(next, complete, new std::shared_ptr<Completion>(inFlight.back().first));
        }
        restartBound();
        const std::shared_ptr<Completion> oldest = inFlight.front().first;
        const std::size_t index = inFlight.front().second;
        inFlight.pop_front();
        if (!waitFor(*oldest)) return Many::NoAnswer;
        const bool finished = finish(index, oldest->result.get());
        oldest->result.reset();
        if (!finished) return Many::Refused;
    }
    return Many::Done;
}

}  // namespace secret_service
