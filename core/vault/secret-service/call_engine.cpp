#include "vault/secret-service/call_engine.h"

#include <algorithm>

namespace secret_service {
namespace {

// When the bound passes, the operation is cancelled; a part of GLib that does not honour the
// cancellation gets a short grace, after which the operation is abandoned and reported as failed.
constexpr unsigned kGraceMs = kVaultBoundMs / 5 < 1000 ? kVaultBoundMs / 5 : 1000;

}  // namespace

// g_object_ref is also a macro in GLib's headers: the parentheses keep it a call through the table.
void complete(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Completion>> slot(
        static_cast<std::shared_ptr<Completion>*>(data));
    (*slot)->result.reset(static_cast<GAsyncResult*>((api().g_object_ref)(result)));
    (*slot)->done = true;
}

CallEngine::CallEngine()
    : context_(api().g_main_context_new()), cancellable_(api().g_cancellable_new()) {
    api().g_main_context_push_thread_default(context_.get());
}

CallEngine::~CallEngine() {
    settle();
    // Releasing what the calls came from hands work to this context as idle work (a service's
    // signal subscriptions, for one); run it before the context goes, or their data is never
    // freed. Bounded, as a call that was given up on may still deliver its reply here.
    for (int i = 0; i < kDrainLimit && api().g_main_context_iteration(context_.get(), FALSE); ++i) {
    }
    api().g_main_context_pop_thread_default(context_.get());
}

bool CallEngine::waitFor(const Completion& completion) {
    while (!completion.done && !abandoned_) api().g_main_context_iteration(context_.get(), TRUE);
    return completion.done;
}

bool CallEngine::wait(Pending& pending, ResultPtr& result) {
    const std::shared_ptr<Completion> completion = std::move(pending.completion);
    if (!completion->done) {
        // What is left of the call's bound, which runs from when it was sent.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - pending.sent)
                                .count();
        restartBound(waited < kVaultBoundMs ? kVaultBoundMs - static_cast<unsigned>(waited) : 0);
        if (!waitFor(*completion)) return false;
    }
    result = std::move(completion->result);
    return true;
}

bool CallEngine::runUntil(const bool& done, unsigned ms) {
    if (done) return true;
    SourcePtr limit(api().g_timeout_source_new(ms));
    bool passed = false;
    api().g_source_set_callback(
        limit.get(),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &passed, nullptr);
    api().g_source_attach(limit.get(), context_.get());
    restartBound(ms < kVaultBoundMs ? kVaultBoundMs : ms);
    while (!done && !passed && !abandoned_) api().g_main_context_iteration(context_.get(), TRUE);
    return done;
}

void CallEngine::settle() {
    const bool underWay = std::any_of(sent_.begin(), sent_.end(),
                                      [](const auto& completion) { return !completion->done; });
    // After a grace that already ran out the engine waits no longer.
    if (underWay && !abandoned_) {
        api().g_cancellable_cancel(cancellable_.get());
        bound_.reset();
        grace_.reset(api().g_timeout_source_new(kGraceMs));
        api().g_source_set_callback(grace_.get(), onGrace, this, nullptr);
        api().g_source_attach(grace_.get(), context_.get());
        for (const auto& completion : sent_) waitFor(*completion);
    }
    // The answers go before the objects they came from.
    sent_.clear();
    bound_.reset();
    grace_.reset();
}

void CallEngine::resume() {
    bound_.reset();
    grace_.reset();
    cancellable_.reset(api().g_cancellable_new());
    timedOut_ = false;
    abandoned_ = false;
    resumed_ = false;
    restartBound();
    resumed_ = true;
}

void CallEngine::restartBound(unsigned ms) {
    // After resume() one bound covers every call that is left.
    if (timedOut_ || resumed_) return;
    bound_.reset(api().g_timeout_source_new(ms));
    api().g_source_set_callback(bound_.get(), onBound, this, nullptr);
    api().g_source_attach(bound_.get(), context_.get());
}

gboolean CallEngine::onBound(gpointer data) {
    auto* self = static_cast<CallEngine*>(data);
    self->timedOut_ = true;
    api().g_cancellable_cancel(self->cancellable_.get());
    self->grace_.reset(api().g_timeout_source_new(kGraceMs));
    api().g_source_set_callback(self->grace_.get(), onGrace, self, nullptr);
    api().g_source_attach(self->grace_.get(), self->context_.get());
    return G_SOURCE_REMOVE;
}

gboolean CallEngine::onGrace(gpointer data) {
    static_cast<CallEngine*>(data)->abandoned_ = true;
    return G_SOURCE_REMOVE;
}

}  // namespace secret_service
