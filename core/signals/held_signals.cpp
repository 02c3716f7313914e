#include "signals/held_signals.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "orvcore/signals.h"

namespace held_signals {
namespace {

// The holds taken, or kEnding once a handler has set out to end the process.
constexpr int kEnding = -1;
std::atomic<int> gHolds{0};
// The first signal that came while a hold was taken.
std::atomic<int> gArrived{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads these");

thread_local Operation* gOperation = nullptr;
// The holds of this thread's changes that have ended: each waits for its store to go, so that
// the outcome is shown before a signal ends the process.
thread_local int gOwed = 0;

void hold() {
    int holds = gHolds.load();
    for (;;) {
        // A handler is ending the process: nothing more may be written.
        while (holds == kEnding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            holds = gHolds.load();
        }
        if (gHolds.compare_exchange_weak(holds, holds + 1)) return;
    }
}

void release() {
    if (gHolds.fetch_sub(1) != 1) return;
    const int number = gArrived.load();
    int none = 0;
    if (number != 0 && gHolds.compare_exchange_strong(none, kEnding)) endBy(number);
}

}  // namespace

Operation::Operation() : outer_(gOperation) { gOperation = this; }

Operation::~Operation() {
    gOperation = outer_;
    if (begun) ++gOwed;
}

void changeBegins() {
    Operation* operation = gOperation;
    if (operation == nullptr || operation->begun) return;
    operation->begun = true;
    hold();
}

void storeEnds() {
    for (; gOwed > 0; --gOwed) release();
}

int arrived() { return gArrived.load(); }

void promptBegins() { hold(); }

void promptEnds() { release(); }

bool arrive(int number) {
    int none = 0;
    if (gHolds.compare_exchange_strong(none, kEnding)) return false;
    int first = 0;
    gArrived.compare_exchange_strong(first, number);
    return true;
}

}  // namespace held_signals

namespace orvcore {

void holdSignalsDuringChanges() { held_signals::installHandlers(); }

const char* heldSignal() {
    if (held_signals::gOwed == 0) return nullptr;
    return held_signals::signalName(held_signals::arrived());
}

}  // namespace orvcore
