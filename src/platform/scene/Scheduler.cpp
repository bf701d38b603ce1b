/*
 * Runs named calls and resumes coroutines once game time reaches the moment each is due. invoke
 * and start record work under an owning behaviour, and runDue then handles calls first and
 * sequences second, both against one reading of the clock. The code it runs may add or cancel
 * work, so runDue searches its lists again instead of keeping iterators across a call. Owners are
 * held as plain pointers, so forget has to run before an owner goes away.
 */
#include "platform/scene/Scheduler.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Reflection.h"
#include "platform/time/Clock.h"

namespace kestrel {

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    const double now = p.scheduler ? p.scheduler->now() : 0.0;
    // The wait counts from the moment of suspension, not from the previous wake time, so a late
    // frame pushes later waits back. Negative and NaN waits count as zero.
    p.wakeAt = now + (seconds > 0.0f ? seconds : 0.0f);
}

Scheduler::~Scheduler() {
    // Sequences gave up their handles in start, so the coroutine frames still waiting are freed
    // here.
    for (auto& r : sequences_)
        if (r.handle) r.handle.destroy();
}

double Scheduler::now() const {
    return clock_.timePrecise();
}

// The operation name is not checked here; an unknown one is logged when the call falls due.
void Scheduler::invoke(Behaviour& owner, std::string operation, float delaySeconds) {
    if (!(delaySeconds >= 0.0f)) delaySeconds = 0.0f; // negative or NaN: as soon as possible
    calls_.push_back(Call{&owner, std::move(operation), now() + delaySeconds, nextOrder_++});
}

void Scheduler::cancelInvokes(const Behaviour& owner) {
    calls_.erase(
        std::remove_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.owner == &owner; }),
        calls_.end());
}

bool Scheduler::hasInvoke(const Behaviour& owner, std::string_view operation) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.owner == &owner && c.operation == operation; });
}

void Scheduler::start(Behaviour& owner, Sequence sequence) {
    Sequence::Handle h = sequence.release();
    if (!h) return;
    // Set before the first resume, because WaitSeconds reads the scheduler from the promise to
    // find the current time.
    h.promise().scheduler = this;
    h.promise().wakeAt = now();
    h.resume();
    // A finished coroutine stays suspended at its end, so its frame must be destroyed explicitly.
    if (h.done()) {
        h.destroy();
        return;
    }
    sequences_.push_back(Running{&owner, h});
}

void Scheduler::stopSequences(const Behaviour& owner) {
    for (auto& r : sequences_)
        if (r.owner == &owner && r.handle) {
            r.handle.destroy();
            // The emptied handle marks the entry for the erase below.
            r.handle = {};
        }
    sequences_.erase(
        std::remove_if(sequences_.begin(), sequences_.end(), [](const Running& r) { return !r.handle; }),
        sequences_.end());
}

void Scheduler::forget(const Behaviour& owner) {
    cancelInvokes(owner);
    stopSequences(owner);
}

void Scheduler::runDue() {
    // A microsecond of slack: ten frames of 0.02f seconds sum to a hair under 0.2.
    const double t = now() + 1e-6;
    // Calls: earliest first; calls scheduled while running wait for the next frame.
    const std::uint64_t limit = nextOrder_;
    for (;;) {
        auto best = calls_.end();
        for (auto it = calls_.begin(); it != calls_.end(); ++it) {
            // If five calls were numbered 0 to 4, limit is 5; a call they schedule gets number 5
            // and waits, even with no delay. This keeps a call that reschedules itself from
            // looping here.
            if (it->order >= limit || it->due > t) continue;
            // Calls due at the same time run in the order they were scheduled.
            if (best == calls_.end() || it->due < best->due ||
                (it->due == best->due && it->order < best->order))
                best = it;
        }
        if (best == calls_.end()) break;
        // Taken out of the list before it runs, since the operation may change calls_ and
        // invalidate the iterator.
        Call call = std::move(*best);
        calls_.erase(best);
        if (!callOperation(*call.owner, call.operation))
            log::error("Scheduled call: " + typeNameOf(*call.owner) + " has no operation \"" +
                       call.operation + "\"");
    }
    // Sequences: each due one resumes once per frame.
    const std::size_t count = sequences_.size();
    // Handles are copied first because a resume can change sequences_. A sequence that waits for
    // zero seconds is due again at once but is not in this list twice, so it continues next frame.
    std::vector<Sequence::Handle> due;
    for (std::size_t i = 0; i < count; ++i)
        if (sequences_[i].handle && sequences_[i].handle.promise().wakeAt <= t)
            due.push_back(sequences_[i].handle);
    for (Sequence::Handle h : due) {
        // Still owned? An earlier resume may have stopped it.
        auto it = std::find_if(sequences_.begin(), sequences_.end(),
                               [&](const Running& r) { return r.handle == h; });
        if (it == sequences_.end()) continue;
        h.resume();
        if (h.done()) {
            // Searched again because a sequence started during the resume may have moved the
            // vector's storage.
            auto again = std::find_if(sequences_.begin(), sequences_.end(),
                                      [&](const Running& r) { return r.handle == h; });
            if (again != sequences_.end()) {
                again->handle.destroy();
                sequences_.erase(again);
            }
        }
    }
}

} // namespace kestrel
