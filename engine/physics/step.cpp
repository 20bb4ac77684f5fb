#include "engine/physics/world.h"

#include <algorithm>

#include "engine/physics/grid_queries.h"
#include "engine/physics/physics.h"

namespace engine {

// Trigger notifications are protected members of Component; this is the one door to them.
class PhysicsDispatch {
public:
    static void Enter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void Stay(Component& c, Collider& other) { c.OnTriggerStay(other); }
    // Whether c's class has the callback at all (see Component::HooksOf).
    static bool Hears(const Component& c, bool enter) {
        return (c.hooks_ & (enter ? Component::kHookTriggerEnter : Component::kHookTriggerStay)) != 0;
    }
};

}  // namespace engine

namespace engine::physics_detail {
namespace {

// Contacts are told in the colliders' creation order, never in handle order: handles are
// reused, so their order would hang on how many objects anything else (the interface, a
// level played before) made and freed, and a round would play differently for it.
bool PairLess(uint32_t a1, uint32_t b1, uint32_t a2, uint32_t b2) { return a1 != a2 ? a1 < a2 : b1 < b2; }

}  // namespace

// ---------------------------------------------------------------- World: solids for a mover, and the step

const std::vector<SolidCandidate>& World::GatherSolids(const Aabb& worldBox, uint32_t mask, const CharacterMover& self) {
    solids_.clear();
    const Transform& selfT = self.transform();
    const GameObject* selfObject = &self.gameObject();
    const uint32_t selfProxy = self.proxy_;
    RefreshLayers();
    QueryWorld(worldBox, [&](uint32_t i) {
        if (i == selfProxy) return;
        const Proxy& p = proxies_[i];
        if (p.trigger || !InMask(p.layer, mask)) return;
        const GameObject* object = ObjectOf(p);
        if (object == selfObject || object->transform().IsChildOf(selfT)) return;
        if (queryCaches_ && !frames_[p.frame].identity) {
            const ShapeMemo& kept = QueryShapeAndBounds(i);
            if (Overlaps(kept.bounds, worldBox)) solids_.push_back({kept.shape, kept.bounds});
            return;
        }
        SolidCandidate s;
        s.shape = WorldShape(p);
        s.bounds = BoundsOf(s.shape);
        if (Overlaps(s.bounds, worldBox)) solids_.push_back(s);
    }, true, selfProxy);
    return solids_;
}

void World::EndOverlaps(Handle collider) {
    for (Pair& p : pairs_) {
        if (p.a == collider || p.b == collider) p.dead = true;
    }
}

void World::Step() {
    Sync();
    nextPairs_.clear();
    for (std::size_t mi = 0; mi < moving_.size(); ++mi) {
        const uint32_t m = moving_[mi];
        const Proxy& pm = proxies_[m];
        const Shape ws = WorldShape(pm);
        const Aabb wb = BoundsOf(ws);
        QueryWorld(wb, [&](uint32_t c) {
            if (c == m) return;
            const Proxy& pc = proxies_[c];
            if (!pm.trigger && !pc.trigger) return;
            if (pc.body != Handle{}) {
                if (pc.body == pm.body) return;  // one body's own colliders
                if (c < m) return;               // two bodies: the pair is found from the lower index
            }
            if (ObjectOf(pc) == ObjectOf(pm)) return;
            if (!Overlap(ws, ShapeInWorld(c))) return;
            Pair pair;
            const Handle hm = pm.collider->handle(), hc = pc.collider->handle();
            const uint32_t om = pm.collider->creationOrder(), oc = pc.collider->creationOrder();
            const bool mFirst = om < oc;
            pair.a = mFirst ? hm : hc;
            pair.b = mFirst ? hc : hm;
            pair.oa = mFirst ? om : oc;
            pair.ob = mFirst ? oc : om;
            pair.ca = mFirst ? pm.collider : pc.collider;
            pair.cb = mFirst ? pc.collider : pm.collider;
            nextPairs_.push_back(pair);
        }, false, m);
    }
    auto less = [](const Pair& x, const Pair& y) { return PairLess(x.oa, x.ob, y.oa, y.ob); };
    std::sort(nextPairs_.begin(), nextPairs_.end(), less);
    nextPairs_.erase(std::unique(nextPairs_.begin(), nextPairs_.end(),
                                 [](const Pair& x, const Pair& y) { return x.a == y.a && x.b == y.b; }),
                     nextPairs_.end());
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const Pair& p) { return p.dead; }), pairs_.end());
    std::size_t j = 0;
    for (Pair& np : nextPairs_) {
        while (j < pairs_.size() && less(pairs_[j], np)) ++j;
        np.enter = !(j < pairs_.size() && pairs_[j].a == np.a && pairs_[j].b == np.b);
    }
    pairs_.swap(nextPairs_);
    nextPairs_.clear();

    // Handlers may destroy, deactivate or create anything; each call is preceded by a check
    // that both colliders and the object still take part, made again only once a handler
    // has run since the last one (before that nothing can have changed).
    auto takesPart = [](Handle h, const Collider* c) { return handles::Alive(h) && c->proxy_ != kNone; };
    auto deliver = [&](std::size_t i, bool toA) {
        const Pair pair = pairs_[i];
        Collider* self = toA ? pair.ca : pair.cb;
        Collider* other = toA ? pair.cb : pair.ca;
        auto holds = [&](Handle objectHandle) {
            return !pairs_[i].dead && takesPart(pair.a, pair.ca) && takesPart(pair.b, pair.cb) && handles::Alive(objectHandle);
        };
        if (pair.dead || !takesPart(pair.a, pair.ca) || !takesPart(pair.b, pair.cb)) return;
        GameObject& object = self->gameObject();
        const Handle objectHandle = object.handle();
        if (!handles::Alive(objectHandle)) return;
        bool checked = true;
        for (std::size_t k = 0; k < object.components().size(); ++k) {
            // One whose class ignores the call is passed over: the checks only guard a call.
            if (!PhysicsDispatch::Hears(*object.components()[k], pair.enter)) continue;
            if (!checked && !holds(objectHandle)) return;
            checked = true;
            Component* comp = object.components()[k].get();
            if (!comp->isActiveAndEnabled()) continue;
            checked = false;
            if (pair.enter) {
                PhysicsDispatch::Enter(*comp, *other);
            } else {
                PhysicsDispatch::Stay(*comp, *other);
            }
        }
    };
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        deliver(i, true);
        deliver(i, false);
    }
}

}  // namespace engine::physics_detail
