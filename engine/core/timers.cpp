// Named delayed calls and timed sequences, and running those that are due in the frame step.
#include <algorithm>
#include <limits>

#include "engine/core/engine.h"

namespace engine {
namespace {
// Timer comparisons allow for float frame times summed in double.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void Engine::ScheduleCall(Component* owner, std::string_view name, float delay, std::function<void()> fn) {
    Call c;
    // A null owner gets an empty handle; CancelCalls builds the same pair for null, so calls
    // without an owner can still be cancelled by name.
    c.owner = owner ? owner->handle_ : Handle{};
    c.ownerPtr = owner;
    c.name = name;
    c.due = clock_.time() + static_cast<double>(delay);
    // Breaks ties between equal due times, and lets RunDueCalls tell calls that were queued before
    // it began from those added while it fires.
    c.order = ++callOrder_;
    c.fn = std::move(fn);
    // Must not end up later than a live entry, or the early return in RunDueCalls would pass over
    // a call that is due.
    earliestDue_ = std::min(earliestDue_, c.due);
    calls_.push_back(std::move(c));
    if (owner) {
        owner->timers_ = true;
        MakeHeard(*owner->owner_);  // deactivation must now cancel them
    }
}

// Marks matching calls and leaves the erasing to RunDueCalls. Pointer and handle must both agree,
// so an equal address alone is no match. When all is set, the name is ignored.
void Engine::CancelCalls(Component* owner, std::string_view name, bool all) {
    for (Call& c : calls_) {
        if (c.dead || c.ownerPtr != owner || c.owner != (owner ? owner->handle_ : Handle{})) continue;
        // The flag takes RunDueCalls past its early return, so cancelled entries are erased on its
        // next run even if nothing is due.
        if (all || c.name == name) c.dead = deadTimers_ = true;
    }
}

bool Engine::HasCall(const Component* owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return !c.dead && c.ownerPtr == owner && c.owner == owner->handle_ && c.name == name;
    });
}

int Engine::StartSequence(Component* owner, Sequence sequence) {
    RunningSequence s;
    s.owner = owner->handle_;
    s.ownerPtr = owner;
    s.id = ++lastSequenceId_;
    s.sequence = std::move(sequence);
    s.next = 0;
    // An empty sequence is due at once, and RunDueCalls then drops it. Otherwise the first wait
    // counts from now: started at 10.0 with waits 0.5 and 0.25, the steps fall due at 10.5 and
    // 10.75.
    s.due = clock_.time() + (s.sequence.steps().empty() ? 0.0 : static_cast<double>(s.sequence.steps()[0].wait));
    earliestDue_ = std::min(earliestDue_, s.due);
    sequences_.push_back(std::move(s));
    owner->timers_ = true;
    MakeHeard(*owner->owner_);
    return lastSequenceId_;
}

// Marks instead of erasing: a step's action may come here while RunDueCalls walks sequences_ by
// index, and an erase would shift later sequences into places already passed.
void Engine::StopSequences(Component* owner, int id, bool all) {
    for (RunningSequence& s : sequences_) {
        if (s.dead || s.ownerPtr != owner || s.owner != owner->handle_) continue;
        if (all || s.id == id) s.dead = deadTimers_ = true;
    }
}

bool Engine::HasSequence(const Component* owner, int id) const {
    return std::any_of(sequences_.begin(), sequences_.end(), [&](const RunningSequence& s) {
        return !s.dead && s.ownerPtr == owner && s.owner == owner->handle_ && s.id == id;
    });
}

void Engine::RunDueCalls() {
    const double now = clock_.time() + kTimeEpsilon;
    if (earliestDue_ > now && !deadTimers_) return;
    const uint64_t orderLimit = callOrder_;  // calls scheduled while firing wait for the next frame
    for (;;) {
        // The earliest due call first; equal times in scheduling order.
        Call* best = nullptr;
        // Searched afresh for each call, since the one just fired may have added or cancelled
        // others.
        for (Call& c : calls_) {
            if (c.dead || c.due > now || c.order > orderLimit) continue;
            if (!best || c.due < best->due || (c.due == best->due && c.order < best->order)) best = &c;
        }
        if (!best) break;
        // Marked before it runs, so it is not picked again and HasCall already answers false
        // inside fn.
        best->dead = true;
        // Moved into a local because fn may schedule more calls and reallocate calls_, leaving
        // best dangling.
        std::function<void()> fn = std::move(best->fn);
        fn();
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }), calls_.end());

    // Sequences started by the calls above are counted and may run now; those started by a step's
    // action land past count and wait for the next run.
    const std::size_t count = sequences_.size();
    for (std::size_t i = 0; i < count && i < sequences_.size(); ++i) {
        // Several steps may fall due in one long frame; run them in order.
        while (i < sequences_.size() && !sequences_[i].dead && sequences_[i].due <= now) {
            RunningSequence& s = sequences_[i];
            const auto& steps = s.sequence.steps();
            if (steps.empty()) {
                s.dead = true;
                break;
            }
            const std::size_t step = s.next;
            const double stepDue = s.due;
            // Advanced before the action runs, so an action that stops its own sequence leaves a
            // dead mark that nothing overwrites.
            ++s.next;
            if (s.next >= steps.size() && s.sequence.loops()) s.next = 0;
            if (s.next >= steps.size()) {
                s.dead = true;
            } else {
                // Counts from the step's due time, not from now, so late frames add no drift: a
                // step due at 10.5 but run at 10.6, followed by a wait of 0.25, gives 10.75.
                s.due = stepDue + static_cast<double>(steps[s.next].wait);
            }
            // Copy the action: the step may stop or start sequences, moving the vector.
            std::function<void()> action = sequences_[i].sequence.steps()[step].action;
            if (action) action();
        }
    }
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const RunningSequence& s) { return s.dead; }),
                     sequences_.end());
    deadTimers_ = false;
    // Rebuilt from the survivors, because an erased entry may have held the old minimum. With none
    // left it stays infinite and later runs return early.
    earliestDue_ = std::numeric_limits<double>::infinity();
    for (const Call& c : calls_) earliestDue_ = std::min(earliestDue_, c.due);
    for (const RunningSequence& s : sequences_) earliestDue_ = std::min(earliestDue_, s.due);
}

// ---------------------------------------------------------------- a component's own calls and sequences

void Component::Schedule(std::string_view name, float delaySeconds, std::function<void()> fn) {
    engine().ScheduleCall(this, name, delaySeconds, std::move(fn));
}

void Component::Cancel(std::string_view name) { engine().CancelCalls(this, name, false); }

void Component::CancelAll() { engine().CancelCalls(this, {}, true); }

bool Component::IsScheduled(std::string_view name) const { return engine().HasCall(this, name); }

int Component::StartSequence(Sequence sequence) { return engine().StartSequence(this, std::move(sequence)); }

void Component::StopSequence(int id) { engine().StopSequences(this, id, false); }

void Component::StopAllSequences() { engine().StopSequences(this, 0, true); }

bool Component::SequenceRunning(int id) const { return engine().HasSequence(this, id); }

}  // namespace engine
