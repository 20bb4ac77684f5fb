// The Engine's own life (the current engine) and the frame step: the start phase, the
// steps in order, freeing what was destroyed, and quitting.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/walk_ahead.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
// Listed components that fell asleep or were switched off before the list is made again:
// each costs a test per frame, a new list a walk over every frame component.
constexpr uint32_t kIdleListed = 4;
}  // namespace

Engine::Engine() {
    previous_ = g_current;
    g_current = this;
    objects_.reserve(1024);
    frameComponents_.reserve(256);
    awakeFrame_.reserve(256);
    afterFrameComponents_.reserve(16);
    calls_.reserve(64);
    sequences_.reserve(16);
}

Engine::~Engine() {
    // Tear everything down so that every reference into this engine tests absent.
    for (auto& o : objects_) {
        if (o && !o->destroyed_ && !o->transform_.parent_) DestroyTree(*o);
    }
    serviceSlots_.clear();
    services_.clear();
    objects_.clear();
    if (g_current == this) g_current = previous_;
}

std::size_t Engine::NextServiceSlot() {
    static std::size_t next = 0;
    return next++;
}

Engine& Engine::Get() { return *g_current; }
Engine* Engine::Current() { return g_current; }

void Engine::StartPhase() {
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        if (i + kAhead < startQueue_.size()) Prefetch(startQueue_[i + kAhead]);
        if (i + kAhead / 2 < startQueue_.size()) Prefetch(&startQueue_[i + kAhead / 2]->owner_->activeInHierarchy_);
        Component* c = startQueue_[i];
        c->queuedForStart_ = false;
        if (c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        if (c->hasFrameStep()) frameListStale_ = true;
        c->OnStarted();
    }
    startQueue_.clear();
    // A level build queues every one of its components once; the room goes back for the
    // rest of the frame's building (the physics index) rather than staying idle.
    if (startQueue_.capacity() > 4096) std::vector<Component*>().swap(startQueue_);
}

void Engine::FreeDestroyed() {
    if (!needsFree_) return;
    needsFree_ = false;
    const auto gone = [](Component* c) { return c->destroyed_; };
    const std::size_t frameSteps = frameComponents_.size();
    frameComponents_.erase(std::remove_if(frameComponents_.begin(), frameComponents_.end(), gone), frameComponents_.end());
    if (frameComponents_.size() != frameSteps) frameListStale_ = true;  // places moved
    afterFrameComponents_.erase(std::remove_if(afterFrameComponents_.begin(), afterFrameComponents_.end(), gone), afterFrameComponents_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), gone), startQueue_.end());
    for (auto& c : calls_) {
        if (c.ownerPtr && c.ownerPtr->destroyed_) c.dead = true;
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }), calls_.end());
    // Only objects that lost single components keep a list to tidy; whole objects go below.
    for (GameObject* o : compact_) {
        if (!o->destroyed_) o->components_.RemoveDestroyed();
    }
    compact_.clear();
    // The destroyed objects are freed where they sit; the list closes its gaps only once a
    // good part of it is empty, so destroying one effect costs no walk over the level.
    for (std::size_t i = 0; i < freed_.size(); ++i) {
        // Freeing runs every component's destructor: all of its memory is read.
        if (i + kAhead < freed_.size()) PrefetchBytes(freed_[i + kAhead], sizeof(GameObject));
        if (i + kAhead / 2 < freed_.size()) PrefetchComponents(*freed_[i + kAhead / 2], 2 * kCacheLine);
        GameObject* o = freed_[i];
        objects_[o->slot_].reset();
        ++emptySlots_;
    }
    freed_.clear();
    if (emptySlots_ * 4 > objects_.size()) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (!objects_[i]) continue;
            if (kept != i) objects_[kept] = std::move(objects_[i]);
            objects_[kept]->slot_ = static_cast<uint32_t>(kept);
            ++kept;
        }
        objects_.resize(kept);
        emptySlots_ = 0;
    }
}

void Engine::ListAwake() {
    frameListStale_ = false;
    frameListIdle_ = 0;
    awakeFrame_.clear();
    for (std::size_t i = 0; i < frameComponents_.size(); ++i) {
        const Component* c = frameComponents_[i];
        if (c->awakeForFrame()) awakeFrame_.push_back(static_cast<uint32_t>(i));
    }
}

void Engine::RunFrameSteps() {
    // Most frames give nobody new work: the list made when something last did is walked.
    // A step that may (wakes an effect, switches an object on) hands the rest of the frame
    // to a walk of the whole list as it stands, so whoever it woke further on runs this
    // very frame, as it would have with every component visited.
    if (frameListStale_ || frameListIdle_ >= kIdleListed) ListAwake();
    const std::size_t n = frameComponents_.size();  // components added during the step wait for the next
    // Only ListAwake writes the list, so it stands for the whole walk; frameComponents_ may
    // grow (and move) under a step, so it is read afresh each time.
    const uint32_t* const awake = awakeFrame_.data();
    const std::size_t listed = awakeFrame_.size();
    for (std::size_t k = 0; k < listed; ++k) {
        const std::size_t i = awake[k];
        Component* c = frameComponents_[i];
        if (c->awakeForFrame()) c->OnFrame();
        if (!frameListStale_) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            Component* d = frameComponents_[j];
            if (d->awakeForFrame()) d->OnFrame();
        }
        return;
    }
}

void Engine::Step(float dt) {
    clock_.Advance(dt);
    if (hasPendingScene_) PerformSceneLoad();
    StartPhase();
    // By index: a service's work (the interface's button handlers) may create another service.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->BeforeFrame();
    RunFrameSteps();
    RunDueCalls();
    const std::size_t m = afterFrameComponents_.size();
    for (std::size_t i = 0; i < m; ++i) {
        Component* c = afterFrameComponents_[i];
        if (c->started_ && c->active_) c->OnAfterFrame();
    }
    FreeDestroyed();
    input_.EndFrame();
}

void Engine::Quit() {
    // Creation order is kept by number rather than by a list of every component: a level
    // would pay 16 bytes a component for an event that comes once.
    std::vector<Component*> live;
    for (const auto& o : objects_) {
        if (!o || o->destroyed_) continue;
        for (const auto& c : o->components_) {
            if (!c->destroyed_ && c->created_) live.push_back(c.get());
        }
    }
    std::sort(live.begin(), live.end(), [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    // Memory is freed only by a frame step, so a component destroyed by an earlier OnQuit
    // can still be asked.
    for (Component* c : live) {
        if (!c->destroyed_) c->OnQuit();
    }
}

}  // namespace engine
