#include <algorithm>

#include "engine/core/core.h"
#include "engine/log/log.h"

namespace engine {
namespace {
Engine* g_current = nullptr;
// Timer comparisons allow for float frame times summed in double.
constexpr double kTimeEpsilon = 1e-6;

// A level's objects and components are several times what the caches hold, so the long
// walks over them (start phase, unload, freeing) ask for the memory of the ones a few
// steps ahead: the waits then overlap instead of coming one after another.
constexpr std::size_t kAhead = 8;

// The components of an object whose own memory has arrived (asked for earlier).
inline void PrefetchComponents(const GameObject& o, std::size_t bytesEach) {
    for (const auto& c : o.components()) PrefetchBytes(c.get(), bytesEach);
}

// An object reached through a child pointer: its flags sit just before its transform,
// its components after it.
inline void PrefetchAround(const Transform* t) {
    PrefetchBytes(reinterpret_cast<const char*>(t) - 16, sizeof(GameObject));
}
}  // namespace

Engine::Engine() {
    previous_ = g_current;
    g_current = this;
    objects_.reserve(1024);
    frameComponents_.reserve(256);
    calls_.reserve(64);
    sequences_.reserve(16);
}

Engine::~Engine() {
    // Tear everything down so that every reference into this engine tests absent.
    for (auto& o : objects_) {
        if (o && !o->destroyed_ && !o->transform_.parent_) DestroyTree(*o);
    }
    services_.clear();
    objects_.clear();
    if (g_current == this) g_current = previous_;
}

Engine& Engine::Get() { return *g_current; }
Engine* Engine::Current() { return g_current; }

// ---------------------------------------------------------------- objects

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject& o = *objects_.back();
    o.slot_ = static_cast<uint32_t>(objects_.size() - 1);
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
        ++hierarchyChanges_;
        o.activeInHierarchy_ = parent->owner_->activeInHierarchy_;
    }
    return o;
}

GameObject& Engine::Instantiate(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent) {
    BeginBatch();
    GameObject& root = t.build(*this);
    root.transform_.SetParent(parent, false);
    root.transform_.SetPosition(position);
    root.transform_.SetRotation(rotation);
    EndBatch();
    return root;
}

GameObject& Engine::Instantiate(const Template& t, Transform* parent) {
    BeginBatch();
    GameObject& root = t.build(*this);
    root.transform_.SetParent(parent, false);
    EndBatch();
    return root;
}

void Engine::EndBatch() {
    if (--batchDepth_ > 0) return;
    // Awaken in build order; awakening may build more (nested batches append here).
    for (std::size_t i = 0; i < batch_.size(); ++i) Awaken(*batch_[i]);
    batch_.clear();
}

void Engine::OnComponentAttached(Component& c) {
    c.order_ = ++componentOrder_;
    if (c.inert()) {
        // Nothing to tell it, so nothing waits for the end of the build (a level's tiles):
        // it is created now and, on an active object, started too.
        c.created_ = true;
        c.active_ = c.started_ = c.isActiveAndEnabled();
        if (!c.active_) MakeHeard(*c.owner_);  // it starts later, through the walk
        return;
    }
    MakeHeard(*c.owner_);
    if (c.frameSteps_) frameComponents_.push_back(&c);
    if (batchDepth_ > 0) {
        batch_.push_back(&c);
    } else {
        Awaken(c);
    }
}

void Engine::Awaken(Component& c) {
    if (c.destroyed_ || c.created_) return;
    c.created_ = true;
    if (c.hooks_ & Component::kHookCreated) c.OnCreated();
    if (!c.destroyed_) NotifyActivation(c);
}

void Engine::NotifyActivation(Component& c) {
    if (!c.created_ || c.destroyed_) return;
    const bool now = c.isActiveAndEnabled();
    if (now == c.active_) return;
    c.active_ = now;
    if (now) {
        ++activations_;
        if (c.hooks_ & Component::kHookActivation) c.OnActivated();
        if (c.kind_) TellActivated(c);
        if (!c.started_ && !c.queuedForStart_ && !c.destroyed_) {
            if (!(c.hooks_ & Component::kHookStarted) && !c.frameSteps_) {
                c.started_ = true;  // nothing to start and no frame to wait for: no queue
            } else {
                c.queuedForStart_ = true;
                startQueue_.push_back(&c);
            }
        }
    } else {
        if (c.hooks_ & Component::kHookActivation) c.OnDeactivated();
        if (c.kind_) TellDeactivated(c);
        if (c.timers_) {
            c.timers_ = false;
            CancelCalls(&c, {}, true);
            StopSequences(&c, 0, true);
        }
    }
}

void Engine::TellActivated(Component& c) {
    // By index: a service may create another one.
    for (std::size_t i = 0; i < services_.size(); ++i) {
        EngineService& s = *services_[i];
        if (s.hooks_ & EngineService::kHearsActivated) s.OnComponentActivated(c);
    }
}

void Engine::TellDeactivated(Component& c) {
    for (std::size_t i = 0; i < services_.size(); ++i) {
        EngineService& s = *services_[i];
        if (s.hooks_ & EngineService::kHearsDeactivated) s.OnComponentDeactivated(c);
    }
}

bool Engine::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    // Breadth-first: a parent always comes before its children, which is all the
    // deactivate-then-destroy pass needs. Tells whether anything in it is active.
    bool anyActive = false;
    out.push_back(&root);
    for (std::size_t i = out.size() - 1; i < out.size(); ++i) {
        const GameObject& o = *out[i];
        anyActive |= o.activeInHierarchy_;
        for (Transform* child : o.transform_.children_) out.push_back(child->owner_);
    }
    return anyActive;
}

void Engine::PropagateActive(GameObject& root) {
    // Depth-first pre-order, so a parent hears before its children.
    struct Walker {
        Engine& e;
        void Visit(GameObject& o) {
            const Transform* p = o.transform_.parent_;
            const bool now = o.activeSelf_ && (!p || p->owner_->activeInHierarchy_);
            // A child's state follows only from its own flag and its parent's state: where
            // nothing changed, nothing below changes either (a re-parented tunnel stays cheap).
            if (now == o.activeInHierarchy_) return;
            o.activeInHierarchy_ = now;
            if (!o.silent_) {
                for (std::size_t i = 0; i < o.components_.size(); ++i) e.NotifyActivation(*o.components_[i]);
            }
            const auto& children = o.transform_.children_;
            for (std::size_t i = 0; i < children.size() && i < kAhead; ++i) PrefetchAround(children[i]);
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (i + kAhead < children.size()) PrefetchAround(children[i + kAhead]);
                if (i + kAhead / 2 < children.size()) {
                    const GameObject& ahead = *children[i + kAhead / 2]->owner_;
                    if (!ahead.silent_) PrefetchComponents(ahead, kCacheLine);
                }
                Visit(*children[i]->owner_);
            }
        }
    };
    if (root.destroyed_) return;
    Walker{*this}.Visit(root);
}

void Engine::DestroyTree(GameObject& root) {
    if (root.destroyed_) return;
    // The subtree goes on a stack kept between calls (no allocation per destroyed effect);
    // a handler below may destroy more, which stacks above this range and leaves it alone.
    std::vector<GameObject*>& tree = treeScratch_;
    const std::size_t first = tree.size();
    const bool anyActive = CollectSubtree(root, tree);
    const std::size_t last = tree.size();
    // Deactivate first (as if the root were switched off), then destroy. Nothing on an
    // object already inactive is active; when nothing in the tree is (a scene unload
    // switched its roots off first), the pass is skipped: a walk over the level the less.
    for (std::size_t k = anyActive ? first : last; k < last; ++k) SwitchOffInTree(*tree[k]);
    DestroyListed(first, last, last);
    tree.resize(first);
    if (Transform* p = root.transform_.parent_) {
        auto& siblings = p->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root.transform_), siblings.end());
        root.transform_.parent_ = nullptr;
        ++hierarchyChanges_;
    }
}

void Engine::SwitchOffInTree(GameObject& o) {
    if (o.destroyed_ || !o.activeInHierarchy_) return;
    o.activeInHierarchy_ = false;
    if (o.silent_) return;
    for (std::size_t i = 0; i < o.components_.size(); ++i) NotifyActivation(*o.components_[i]);
}

void Engine::DestroyListed(std::size_t first, std::size_t last, std::size_t freeFrom) {
    // By index into the stack: a handler that destroys more may grow it.
    std::vector<GameObject*>& tree = treeScratch_;
    for (std::size_t k = first; k < last; ++k) {
        if (k + kAhead < last) PrefetchBytes(tree[k + kAhead], sizeof(GameObject));
        if (k + kAhead / 2 < last) PrefetchComponents(*tree[k + kAhead / 2], k + kAhead / 2 >= freeFrom ? 2 * kCacheLine : kCacheLine);
        GameObject* o = tree[k];
        if (o->destroyed_) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i]);
        o->destroyed_ = true;
        handles::Release(o->handle_);
        if (k >= freeFrom && o->silent_) {
            objects_[o->slot_].reset();
            ++emptySlots_;
        } else {
            freed_.push_back(o);
        }
    }
    needsFree_ = true;
}

void Engine::UnloadTrees(const std::vector<GameObject*>& roots) {
    // Each root is switched off and its tree deactivated breadth-first, parents before
    // children, while the same pass lists it for destroying: the level is walked once for
    // both. A handler that changes the hierarchy meanwhile voids the list; each tree is
    // then listed afresh, as a plain destroy does.
    std::vector<GameObject*>& tree = treeScratch_;
    const std::size_t first = tree.size();
    const uint32_t shape = hierarchyChanges_;
    const uint32_t silence = silenceLost_;
    const uint32_t activations = activations_;
    std::size_t lastHandler = first;  // just past the last object whose destroying runs code
    for (GameObject* root : roots) {
        if (root->destroyed_) continue;
        if (root->activeInHierarchy_) root->activeSelf_ = false;
        tree.push_back(root);
        for (std::size_t k = tree.size() - 1; k < tree.size(); ++k) {
            if (k + kAhead < tree.size()) PrefetchBytes(tree[k + kAhead], sizeof(GameObject));
            GameObject& o = *tree[k];
            SwitchOffInTree(o);
            if (!o.silent_ && !o.destroyed_) {
                // Once deactivated, only an OnDestroyed is left to run when it goes.
                for (const auto& c : o.components_) {
                    if (c->created_ && !c->destroyed_ && (c->hooks_ & Component::kHookDestroyed)) lastHandler = k + 1;
                }
            }
            for (Transform* child : o.transform_.children_) tree.push_back(child->owner_);
        }
    }
    if (hierarchyChanges_ != shape) {
        tree.resize(first);
        for (GameObject* root : roots) DestroyTree(*root);
        return;
    }
    // Past the last object with an OnDestroyed, nothing runs until the unload ends: a
    // silent object there is freed as it is destroyed, while it is still in cache, rather
    // than in one more walk at the end. Not if a handler on the way woke something (its
    // OnDeactivated would run as it goes) or gave a silent object a timer or a list to tidy.
    const std::size_t last = tree.size();
    DestroyListed(first, lastHandler, last);
    const bool calm = silenceLost_ == silence && activations_ == activations;
    DestroyListed(lastHandler, last, calm ? lastHandler : last);
    tree.resize(first);
}

void Engine::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.active_) {
        c.active_ = false;
        if (c.hooks_ & Component::kHookActivation) c.OnDeactivated();
        if (c.kind_) TellDeactivated(c);
    }
    if (c.timers_) {
        c.timers_ = false;
        CancelCalls(&c, {}, true);
        StopSequences(&c, 0, true);
    }
    c.destroyed_ = true;
    if (c.created_ && (c.hooks_ & Component::kHookDestroyed)) c.OnDestroyed();
    handles::Release(c.handle_);
    needsFree_ = true;
}

void Engine::Destroy(GameObject& object) { DestroyTree(object); }

void Engine::Destroy(GameObject& object, float delaySeconds) {
    Ref<GameObject> target(object);
    ScheduleCall(nullptr, "Destroy", delaySeconds, [this, target] {
        if (GameObject* o = target.get()) DestroyTree(*o);
    });
}

void Engine::Destroy(Component& component) {
    DestroyComponentNow(component);
    GameObject& owner = component.gameObject();
    if (!owner.destroyed_) {
        compact_.push_back(&owner);
        MakeHeard(owner);  // listed for tidying: it must wait for the end of the step
    }
}

void Engine::MakeHeard(GameObject& o) {
    if (!o.silent_) return;
    o.silent_ = false;
    ++silenceLost_;
}

GameObject* Engine::FindObject(std::string_view name) {
    for (auto& o : objects_) {
        if (o && !o->destroyed_ && o->name_ == name) return o.get();
    }
    return nullptr;
}

std::size_t Engine::objectCount() const {
    std::size_t n = 0;
    for (const auto& o : objects_) n += o && !o->destroyed_ ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
    for (auto& s : scenes_) {
        if (s.name == name) {
            s.builder = std::move(builder);
            return;
        }
    }
    scenes_.push_back(SceneEntry{std::move(name), std::move(builder)});
}

bool Engine::HasScene(std::string_view name) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](const SceneEntry& s) { return s.name == name; });
}

bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        log::Error("Scene not found: " + std::string(name));
        return false;
    }
    pendingScene_ = std::string(name);
    hasPendingScene_ = true;
    return true;
}

void Engine::PerformSceneLoad() {
    hasPendingScene_ = false;
    const std::string next = pendingScene_;
    const std::string old = activeScene_;

    std::vector<GameObject*> leaving;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        if (i + kAhead < objects_.size() && objects_[i + kAhead]) {
            const GameObject& ahead = *objects_[i + kAhead];
            Prefetch(&ahead.destroyed_);
            Prefetch(&ahead.transform_.parent_);
        }
        GameObject* o = objects_[i].get();
        if (o && !o->destroyed_ && !o->transform_.parent_ && !o->keepAcrossLoads_) leaving.push_back(o);
    }
    UnloadTrees(leaving);
    FreeDestroyed();
    for (auto& s : services_) s->AfterSceneUnload();
    if (!old.empty()) sceneUnloaded.Raise(old);

    activeScene_ = next;
    for (auto& s : scenes_) {
        if (s.name == next) {
            SceneBuilder builder = s.builder;  // the builder may register scenes
            BeginBatch();
            builder(*this);
            EndBatch();
            break;
        }
    }
    sceneLoaded.Raise(activeScene_);
}

// ---------------------------------------------------------------- delayed calls

void Engine::ScheduleCall(Component* owner, std::string_view name, float delay, std::function<void()> fn) {
    Call c;
    c.owner = owner ? owner->handle_ : Handle{};
    c.ownerPtr = owner;
    c.name = name;
    c.due = clock_.time() + static_cast<double>(delay);
    c.order = ++callOrder_;
    c.fn = std::move(fn);
    calls_.push_back(std::move(c));
    if (owner) {
        owner->timers_ = true;
        MakeHeard(*owner->owner_);  // deactivation must now cancel them
    }
}

void Engine::CancelCalls(Component* owner, std::string_view name, bool all) {
    for (Call& c : calls_) {
        if (c.dead || c.ownerPtr != owner || c.owner != (owner ? owner->handle_ : Handle{})) continue;
        if (all || c.name == name) c.dead = true;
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
    s.due = clock_.time() + (s.sequence.steps().empty() ? 0.0 : static_cast<double>(s.sequence.steps()[0].wait));
    sequences_.push_back(std::move(s));
    owner->timers_ = true;
    MakeHeard(*owner->owner_);
    return lastSequenceId_;
}

void Engine::StopSequences(Component* owner, int id, bool all) {
    for (RunningSequence& s : sequences_) {
        if (s.dead || s.ownerPtr != owner || s.owner != owner->handle_) continue;
        if (all || s.id == id) s.dead = true;
    }
}

bool Engine::HasSequence(const Component* owner, int id) const {
    return std::any_of(sequences_.begin(), sequences_.end(), [&](const RunningSequence& s) {
        return !s.dead && s.ownerPtr == owner && s.owner == owner->handle_ && s.id == id;
    });
}

void Engine::RunDueCalls() {
    const double now = clock_.time() + kTimeEpsilon;
    const uint64_t orderLimit = callOrder_;  // calls scheduled while firing wait for the next frame
    for (;;) {
        // The earliest due call first; equal times in scheduling order.
        Call* best = nullptr;
        for (Call& c : calls_) {
            if (c.dead || c.due > now || c.order > orderLimit) continue;
            if (!best || c.due < best->due || (c.due == best->due && c.order < best->order)) best = &c;
        }
        if (!best) break;
        best->dead = true;
        std::function<void()> fn = std::move(best->fn);
        fn();
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }), calls_.end());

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
            ++s.next;
            if (s.next >= steps.size() && s.sequence.loops()) s.next = 0;
            if (s.next >= steps.size()) {
                s.dead = true;
            } else {
                s.due = stepDue + static_cast<double>(steps[s.next].wait);
            }
            // Copy the action: the step may stop or start sequences, moving the vector.
            std::function<void()> action = sequences_[i].sequence.steps()[step].action;
            if (action) action();
        }
    }
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(), [](const RunningSequence& s) { return s.dead; }),
                     sequences_.end());
}

// ---------------------------------------------------------------- frame

void Engine::StartPhase() {
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        if (i + kAhead < startQueue_.size()) Prefetch(startQueue_[i + kAhead]);
        if (i + kAhead / 2 < startQueue_.size()) Prefetch(&startQueue_[i + kAhead / 2]->owner_->activeInHierarchy_);
        Component* c = startQueue_[i];
        c->queuedForStart_ = false;
        if (c->destroyed_ || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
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
    frameComponents_.erase(std::remove_if(frameComponents_.begin(), frameComponents_.end(), gone), frameComponents_.end());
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

void Engine::Step(float dt) {
    clock_.Advance(dt);
    if (hasPendingScene_) PerformSceneLoad();
    StartPhase();
    // By index: a service's work (the interface's button handlers) may create another service.
    for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->BeforeFrame();
    const std::size_t n = frameComponents_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = frameComponents_[i];
        if (c->started_ && c->active_) c->OnFrame();
    }
    RunDueCalls();
    const std::size_t m = frameComponents_.size();
    for (std::size_t i = 0; i < m; ++i) {
        Component* c = frameComponents_[i];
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
