// The Engine's side of scene objects: creating and building them, telling components of
// creation and activation, and destroying (a tree, a component, a level at unload).
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/walk_ahead.h"

namespace engine {
namespace {
// An object reached through a child pointer: its flags sit just before its transform,
// its components after it.
inline void PrefetchAround(const Transform* t) {
    PrefetchBytes(reinterpret_cast<const char*>(t) - 16, sizeof(GameObject));
}
}  // namespace

[[gnu::always_inline]] inline GameObject& Engine::Adopt(GameObject* made, Transform* parent) {
    objects_.push_back(std::unique_ptr<GameObject>(made));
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

GameObject& Engine::CreateObject(std::string_view name, Transform* parent) { return Adopt(new GameObject(*this, name), parent); }

GameObject& Engine::CreateObject(std::string&& name, Transform* parent) { return Adopt(new GameObject(*this, std::move(name)), parent); }

GameObject& Engine::CreateObject(std::string_view name, Transform& parent, glm::vec3 localPosition) {
    GameObject* made = new GameObject(*this, name);
    Transform& t = made->transform_;
    t.localPosition_ = localPosition;
    ++t.version_;
    ++Transform::anyVersion_;
    ++t.subtreeVersion_;
    return Adopt(made, &parent);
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

// Beside its two callers (deactivation and destruction), so the common case, no timers, stays a test.
void Engine::DropTimers(Component& c) {
    if (!c.timers_) return;
    c.timers_ = false;
    CancelCalls(&c, {}, true);
    StopSequences(&c, 0, true);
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
    // Apart, so that the tiles' way through here saves no registers for this one.
    ListAttached(c);
}

void Engine::ListAttached(Component& c) {
    MakeHeard(*c.owner_);
    if (c.hasFrameStep()) {
        frameComponents_.push_back(&c);  // it joins the frame step once started (StartPhase)
    }
    if (c.frameSteps_ && (c.hooks_ & Component::kHookAfterFrame)) afterFrameComponents_.push_back(&c);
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
        // It may have frame work again (switching off needs no new list).
        if (c.hasFrameStep()) frameListStale_ = true;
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
        if (c.hasFrameStep()) ++frameListIdle_;
        if (c.hooks_ & Component::kHookActivation) c.OnDeactivated();
        if (c.kind_) TellDeactivated(c);
        DropTimers(c);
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
        ++root.transform_.version_;  // kept world matrices of it and below no longer hold
        ++Transform::anyVersion_;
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
    const auto ahead = [&](std::size_t k) {
        if (k + kAhead < last) PrefetchBytes(tree[k + kAhead], sizeof(GameObject));
        if (k + kAhead / 2 < last) PrefetchComponents(*tree[k + kAhead / 2], k + kAhead / 2 >= freeFrom ? 2 * kCacheLine : kCacheLine);
    };
    // Every component of a silent object is inert, started and without timers (a level's
    // tiles): none is told anything, so each is only marked gone and its handle given back.
    // None is destroyed yet (destroying one alone makes its object heard), so every handle
    // here is alive.
    const auto quiet = [](GameObject& o, handles::ReleaseRun& run) {
        for (const auto& c : o.components_) {
            c->active_ = false;
            c->destroyed_ = true;
            run.ReleaseLive(c->handle_);
        }
        o.destroyed_ = true;
        run.ReleaseLive(o.handle_);
    };
    for (std::size_t k = first; k < last;) {
        if (k < freeFrom && tree[k]->silent_) {
            // A row of them, freed later: no code runs from one to the next, so all their
            // handles go back in one run.
            handles::ReleaseRun run;
            for (; k < last && k < freeFrom && tree[k]->silent_; ++k) {
                ahead(k);
                GameObject& o = *tree[k];
                if (o.destroyed_) continue;
                quiet(o, run);
                freed_.push_back(&o);
            }
            continue;
        }
        ahead(k);
        GameObject* o = tree[k++];
        if (o->destroyed_) continue;
        if (o->silent_) {
            handles::ReleaseRun run;
            quiet(*o, run);
        } else {
            for (std::size_t i = 0; i < o->components_.size(); ++i) DestroyComponentNow(*o->components_[i]);
            o->destroyed_ = true;
            handles::Release(o->handle_);
        }
        if (k - 1 >= freeFrom && o->silent_) {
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
        if (c.hasFrameStep()) ++frameListIdle_;
        if (c.hooks_ & Component::kHookActivation) c.OnDeactivated();
        if (c.kind_) TellDeactivated(c);
    }
    DropTimers(c);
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

// ---------------------------------------------------------------- what objects and components ask of the engine
// A new parent, a switch of a component or an object, and a new component all change what is
// active: the engine re-runs activation for them. Written here, beside the walks they start, so
// that the object code needs nothing of the engine.

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    glm::vec3 worldPos{}, worldScale{};
    glm::quat worldRot{};
    if (keepWorldPose) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        for (Transform* t = parent_; t; t = t->parent_) ++t->subtreeVersion_;  // the old branch lost a child
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    ++owner_->engine().hierarchyChanges_;
    Touch();
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        Touch();
        localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    }
    owner_->engine().PropagateActive(*owner_);
}

void Component::SetFrameAsleep(bool asleep) {
    if (frameAsleep_ == asleep) return;
    frameAsleep_ = asleep;
    // Falling asleep needs no new list at once: the frame step tests each one it visits.
    if (!hasFrameStep()) return;
    Engine& e = owner_->engine();
    if (asleep) {
        ++e.frameListIdle_;
    } else {
        e.frameListStale_ = true;
    }
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (created_) owner_->engine().NotifyActivation(*this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_->PropagateActive(*this);
}

void GameObject::Attach(Component* c, uint8_t hooks) {
    Component& ref = *c;
    ref.owner_ = this;
    ref.handle_ = handles::Acquire();
    ref.hooks_ = hooks;
    components_.Add(c);
    engine_->OnComponentAttached(ref);
}

}  // namespace engine
