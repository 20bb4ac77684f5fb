#include "engine/physics/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/log/log.h"
#include "engine/physics/cells.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {
namespace {

constexpr uint32_t kMaxFrame = 0xFFFF;  // a proxy keeps its frame in 16 bits

template <class A, class B>
bool SameLinear(const A& a, const B& b) {
    for (int c = 0; c < 3; ++c) {
        if (glm::vec3(a[c]) != glm::vec3(b[c])) return false;
    }
    return true;
}

// A transform's pose in its frame, from its parent's (none: it is at the top of the world).
// Most level pieces are only placed, not turned or scaled: their pose is the parent's with
// the position carried through, the very sums of the full product without the rest of it.
glm::mat4x3 PoseIn(const glm::mat4x3* parent, const Transform& t) {
    if (!parent) return glm::mat4x3(t.localMatrix());
    if (t.localRotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f) && t.localScale() == glm::vec3(1.0f)) {
        const glm::mat4x3& m = *parent;
        const glm::vec3 p = t.localPosition();
        glm::mat4x3 pose = m;
        pose[3] = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        return pose;
    }
    return *parent * t.localMatrix();
}

}  // namespace

// ---------------------------------------------------------------- World: registry

World::World(Engine&) {
    frames_.reserve(8);
    frames_.emplace_back();
    frames_[0].live = frames_[0].active = true;
    frames_[0].grid.heads.assign(kInitialBuckets, kNone);
    frames_[0].grid.stamps.assign(kInitialBuckets, 0);
    frames_[0].roots.reserve(64);
    moving_.reserve(16);
    movers_.reserve(4);
    moverSeen_.reserve(4);
    moverVersionAtSync_.reserve(4);
    pairs_.reserve(64);
    nextPairs_.reserve(64);
    solids_.reserve(64);
    rebind_.reserve(64);
    rebindColliders_.reserve(64);
    shapeMemo_.resize(kShapeMemo);
    queryMemos_.resize(kQueryMemos);
    for (QueryMemo& m : queryMemos_) m.items.reserve(kQueryMemoItems);
    layersSeen_ = GameObject::layerVersion();
}

uint8_t World::LayerOf(const GameObject& o) {
    const int layer = o.layer();
    return layer >= 0 && layer < 32 ? static_cast<uint8_t>(layer) : kNoLayer;
}

void World::RefreshLayers() {
    const uint32_t seen = GameObject::layerVersion();
    if (seen == layersSeen_) return;
    layersSeen_ = seen;
    for (Frame& f : frames_) {
        f.grid.layers = 0;
        ++f.grid.version;
        f.grid.StampEverywhere();
    }
    for (uint32_t i = 0; i < proxies_.size(); ++i) {
        Proxy& p = proxies_[i];
        if (!p.live || !p.collider) continue;
        p.layer = LayerOf(*ObjectOf(p));
        if (p.inGrid) frames_[p.frame].grid.layers |= LayerBit(p.layer);
    }
}

GameObject* World::ObjectOf(const Proxy& p) { return &p.collider->gameObject(); }

void World::LeaveMoving(uint32_t i) {
    Proxy& p = proxies_[i];
    if (p.movingSlot == kNone) return;
    const uint32_t last = moving_.back();
    moving_[p.movingSlot] = last;
    proxies_[last].movingSlot = p.movingSlot;
    moving_.pop_back();
    p.movingSlot = kNone;
}

uint32_t World::AllocProxy() {
    const uint32_t i = TakeSlot(proxies_, freeProxies_);
    // As for chunks: colliders that leave while running are listed without growing a list.
    if (freeProxies_.capacity() < proxies_.size()) freeProxies_.reserve(proxies_.size() * 2);
    if (retired_.capacity() < proxies_.size()) retired_.reserve(proxies_.size() * 2);
    return i;
}

uint32_t World::FindFrame(const Transform* t, bool memo) {
    if (frames_.size() == 1) return 0;
    if (memo && inJoin_ && t->parent()) {
        for (uint32_t f = 1; f < frames_.size(); ++f) {
            if (frames_[f].live && frames_[f].active && frames_[f].root == t) return f;
        }
        if (memo_.t != t->parent()) memo_ = ParentMemo{t->parent()};
        if (memo_.frame == kNone) memo_.frame = FindFrame(memo_.t, false);
        return memo_.frame;
    }
    for (const Transform* x = t; x; x = x->parent()) {
        for (uint32_t f = 1; f < frames_.size(); ++f) {
            if (frames_[f].live && frames_[f].active && frames_[f].root == x) return f;
        }
    }
    return 0;
}

Handle World::FindBody(const Transform* t) const {
    if (bodies_.empty()) return {};
    for (const Transform* x = t; x; x = x->parent()) {
        for (const Body& b : bodies_) {
            if (b.t == x) return b.component;
        }
    }
    return {};
}

uint32_t World::NodeOf(const Transform* t) const {
    // The slot may be stale: its node let go (and perhaps reused for another transform),
    // or the whole index dropped at a scene unload while this object was kept.
    const uint32_t n = t->physicsNode();
    return n < nodes_.size() && nodes_[n].live && nodes_[n].t == t ? n : kNone;
}

uint32_t World::AcquireNode(const Transform* t, uint32_t frame) {
    // One waiting to move to another frame stays in its old tree until the next sync
    // rebinds it; the transform then names the new one. (A destroyed object's node never
    // answers for a new object at its address: a new transform starts with no node.)
    const uint32_t found = NodeOf(t);
    if (found != kNone && nodes_[found].frame == frame) return found;
    const bool frameRoot = frame != 0 && frames_[frame].root == t;
    uint32_t parent = kNone;
    if (!frameRoot && t->parent()) parent = AcquireParentNode(t, frame);

    const uint32_t idx = TakeSlot(nodes_, freeNodes_);
    Node& n = nodes_[idx];
    n = Node{};
    n.t = t;
    n.object = t->gameObject().handle();
    n.frame = static_cast<uint16_t>(frame);
    n.parent = parent;
    n.live = true;
    n.frameRoot = frameRoot;
    n.version = t->version();
    n.subVersion = t->subtreeVersion();
    if (frameRoot) {
        n.pose = glm::mat4x3(1.0f);
    } else if (parent == kNone) {
        n.pose = PoseIn(nullptr, *t);
    } else {
        Node& p = nodes_[parent];
        n.pose = PoseIn(&p.pose, *t);
        n.nextSibling = p.firstChild;
        if (p.firstChild != kNone) nodes_[p.firstChild].prevSibling = idx;
        p.firstChild = idx;
        ++p.refs;
    }
    if (parent == kNone) frames_[frame].roots.push_back(idx);
    t->SetPhysicsNode(idx);
    return idx;
}

uint32_t World::AcquireParentNode(const Transform* t, uint32_t frame) {
    const Transform* parent = t->parent();
    if (!inJoin_) return AcquireNode(parent, frame);
    if (memo_.t != parent) memo_ = ParentMemo{parent};
    if (memo_.node != kNone && memo_.nodeFrame == frame && NodeOf(parent) == memo_.node) return memo_.node;
    const uint32_t n = AcquireNode(parent, frame);
    if (memo_.t != parent) memo_ = ParentMemo{parent};  // the call above remembered the grandparent
    memo_.nodeFrame = frame;
    memo_.node = n;
    return n;
}

void World::ReleaseNode(uint32_t n) {
    while (n != kNone) {
        Node& node = nodes_[n];
        if (--node.refs > 0) return;
        const uint32_t parent = node.parent;
        if (parent != kNone) {
            Node& p = nodes_[parent];
            if (node.prevSibling != kNone) {
                nodes_[node.prevSibling].nextSibling = node.nextSibling;
            } else {
                p.firstChild = node.nextSibling;
            }
            if (node.nextSibling != kNone) nodes_[node.nextSibling].prevSibling = node.prevSibling;
        } else {
            auto& roots = frames_[node.frame].roots;
            auto it = std::find(roots.begin(), roots.end(), n);
            if (it != roots.end()) {
                *it = roots.back();
                roots.pop_back();
            }
        }
        // Its transform may be gone: its slot is left as it is, and NodeOf sees it is stale.
        node.live = false;
        freeNodes_.push_back(n);
        n = parent;
    }
}

Shape World::MoverShape(const Collider& c, const glm::mat4& m) {
    const glm::vec3 centre = glm::vec3(m * glm::vec4(c.centre_, 1.0f));
    const float sx = glm::length(glm::vec3(m[0])), sy = glm::length(glm::vec3(m[1])), sz = glm::length(glm::vec3(m[2]));
    return MakeUprightCapsule(centre, std::fabs(c.radius_) * std::max(sx, sz), std::fabs(c.height_) * sy);
}

void World::ComputeShape(Proxy& p) {
    const Collider& c = *p.collider;
    Shape shape;
    if (p.mover) {
        shape = MoverShape(c, c.transform().localToWorld());
    } else {
        const glm::mat4 pose(nodes_[p.node].pose);
        if (c.shape_ == Collider::Shape::Box && PackSquareBox(c.centre_, c.size_, pose, p.shape, p.bounds)) {
            p.kind = Kind::Box;
            return;
        }
        switch (c.shape_) {
            case Collider::Shape::Box: shape = MakeBox(c.centre_, c.size_, pose); break;
            case Collider::Shape::Sphere: shape = MakeSphere(c.centre_, c.radius_, pose); break;
            case Collider::Shape::Capsule: shape = MakeCapsule(c.centre_, c.radius_, c.height_, pose); break;
        }
    }
    p.kind = shape.kind;
    p.shape = Pack(shape);
    p.bounds = BoundsOf(shape);
}

void World::Register(Collider& c) {
    ++changes_;
    if (c.proxy_ != kNone) return;
    synced_ = false;
    const uint32_t i = AllocProxy();
    Proxy& p = proxies_[i];  // fresh: slots are cleared when they are freed
    p.collider = &c;
    p.live = true;
    p.trigger = c.trigger_;
    p.mover = c.mover_;
    c.proxy_ = i;
    c.world_ = this;
    ++liveProxies_;
    if (c.mover_) {
        // Movers are few and are moved at once: they take their place now.
        Place(i, kNone);
        GridInsert(0, i);
        return;
    }
    p.joinSlot = static_cast<uint32_t>(joining_.size());
    joining_.push_back(i);
}

void World::Place(uint32_t i, uint32_t sameObject) {
    Proxy& p = proxies_[i];
    Collider& c = *p.collider;
    p.layer = LayerOf(c.gameObject());
    if (p.mover) {
        p.frame = 0;
        p.body = c.handle();
        movers_.push_back(i);
        moverSeen_.emplace_back();
    } else {
        // A collider on the object placed just before shares its frame, node and body.
        const Proxy* same = sameObject != kNone ? &proxies_[sameObject] : nullptr;
        const Transform* t = &c.transform();
        uint32_t frame = 0;
        if (same) {
            frame = same->frame;
        } else if (frames_.size() > 1) {
            frame = FindFrame(t, true);
        }
        const uint32_t n = same ? same->node : AcquireNode(t, frame);
        Node& node = nodes_[n];
        p.frame = static_cast<uint16_t>(frame);
        p.node = n;
        p.prevInNode = kNone;
        p.nextInNode = node.firstProxy;
        if (node.firstProxy != kNone) proxies_[node.firstProxy].prevInNode = i;
        node.firstProxy = i;
        ++node.refs;
        p.body = same ? same->body : FindBody(&c.transform());
    }
    if (p.body != Handle{}) {
        p.movingSlot = static_cast<uint32_t>(moving_.size());
        moving_.push_back(i);
    }
    ComputeShape(p);
}

void World::PrefetchProxy(uint32_t i) const {
    PrefetchBytes(&proxies_[i], sizeof(Proxy));
}

void World::PrefetchJoiner(std::size_t k) const {
    // Two stages: the collider first, then (once it has arrived) what it points to.
    constexpr std::size_t kProxyAhead = 32, kColliderAhead = 16, kObjectAhead = 8;
    if (k + kProxyAhead < joining_.size()) PrefetchProxy(joining_[k + kProxyAhead]);
    if (k + kColliderAhead < joining_.size()) {
        PrefetchBytes(proxies_[joining_[k + kColliderAhead]].collider, 128);
    }
    if (k + kObjectAhead < joining_.size()) {
        const Transform* t = &proxies_[joining_[k + kObjectAhead]].collider->gameObject().transform();
        // The transform's parent, pose and versions, and the object's handle just before it.
        PrefetchBytes(reinterpret_cast<const char*>(t) - 16, sizeof(Transform) + 16);
    }
}

void World::Join() {
    if (joining_.empty()) return;
    // Poses and cells of the whole batch first, so that each grid is sized once for it.
    joinEntries_.assign(frames_.size(), 0);
    joinCells_.assign(frames_.size(), JoinCells{});
    uint32_t previous = kNone;
    inJoin_ = true;
    memo_ = ParentMemo{};
    const std::size_t count = joining_.size();
    for (std::size_t k = 0; k < count; ++k) {
        PrefetchJoiner(k);
        const uint32_t i = joining_[k];
        const bool sameObject = previous != kNone && ObjectOf(proxies_[previous]) == ObjectOf(proxies_[i]);
        Place(i, sameObject ? previous : kNone);
        previous = i;
        Proxy& p = proxies_[i];
        p.joinSlot = kNone;
        p.inLarge = true;  // until it is found to fit the cells
        if (!Finite(p.bounds)) continue;
        glm::ivec3 lo, hi;
        ColliderCells(p.bounds, lo, hi);
        const int64_t cells = CellCount(lo, hi);
        if (cells > kMaxCellsPerProxy) continue;
        p.inLarge = false;
        p.SetCells(lo, hi);
        joinEntries_[p.frame] += static_cast<uint32_t>(cells);
        JoinCells& jc = joinCells_[p.frame];
        jc.lo = jc.any ? glm::min(jc.lo, lo) : lo;
        jc.hi = jc.any ? glm::max(jc.hi, hi) : hi;
        jc.any = true;
    }
    inJoin_ = false;
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        if (joinEntries_[f] > 0) Reserve(f, frames_[f].grid.entries + joinEntries_[f]);
        const JoinCells& jc = joinCells_[f];
        if (!jc.any) continue;
        // The frame's bounds take whole cells, as GridInsert grows them.
        Grid& g = frames_[f].grid;
        const Aabb b{glm::vec3(jc.lo) * kCellSize, glm::vec3(jc.hi + 1) * kCellSize};
        g.bounds = g.hasBounds ? Merged(g.bounds, b) : b;
        g.hasBounds = true;
    }
    // Cells are known and the grids are big enough: straight into the buckets.
    constexpr std::size_t kBucketsAhead = 8;
    for (std::size_t k = 0; k < count; ++k) {
        if (k + 2 * kBucketsAhead < count) PrefetchProxy(joining_[k + 2 * kBucketsAhead]);
        if (k + kBucketsAhead < count) {
            const Proxy& ahead = proxies_[joining_[k + kBucketsAhead]];
            if (!ahead.inLarge) {
                const Grid& g = frames_[ahead.frame].grid;
                Prefetch(&g.heads[Bucket(g, ahead.cellLo.x, ahead.cellLo.y, ahead.cellLo.z)]);
            }
        }
        const uint32_t i = joining_[k];
        Proxy& p = proxies_[i];
        if (p.inLarge) {
            GridInsert(p.frame, i);
            continue;
        }
        Grid& g = frames_[p.frame].grid;
        p.inGrid = true;
        ++g.members;
        g.layers |= LayerBit(p.layer);
        const glm::ivec3 lo = p.cellLo, hi = p.cellHi();
        const uint32_t mask = static_cast<uint32_t>(g.heads.size() - 1);
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                // A row along z takes consecutive buckets (Bucket adds z last): one hash a row.
                uint32_t bucket = Bucket(g, x, y, lo.z);
                for (int z = lo.z; z <= hi.z; ++z, bucket = (bucket + 1) & mask) {
                    assert(bucket == Bucket(g, x, y, z));
                    BucketAdd(g, bucket, i);
                }
            }
        }
        g.entries += static_cast<uint32_t>(CellCount(lo, hi));
    }
    joining_.clear();
}

void World::Unregister(Collider& c, bool endOverlaps) {
    ++changes_;
    if (c.proxy_ == kNone) return;
    synced_ = false;
    const uint32_t i = c.proxy_;
    Proxy& p = proxies_[i];
    if (p.joinSlot != kNone) {
        // Never placed: it leaves the batch and that is all.
        const uint32_t last = joining_.back();
        joining_[p.joinSlot] = last;
        proxies_[last].joinSlot = p.joinSlot;
        joining_.pop_back();
        p = Proxy{};
        freeProxies_.push_back(i);
    } else {
        LeaveMoving(i);
        Grid& grid = frames_[p.frame].grid;
        ++grid.version;  // it leaves every query at once
        if (!p.trigger) {
            if (p.inGrid && !p.inLarge) StampCells(grid, p.cellLo, p.cellHi());
            else if (p.inGrid) StampBox(grid, p.bounds);
            else grid.StampEverywhere();
        }
        if (p.mover) {
            const auto it = std::find(movers_.begin(), movers_.end(), i);
            if (it != movers_.end()) {
                moverSeen_.erase(moverSeen_.begin() + (it - movers_.begin()));
                movers_.erase(it);
            }
        }
        // Its grid cells and node are let go at the next sync, all leavers together: a
        // scene unload then drops the whole index at once instead of collider by collider.
        p.live = false;
        p.collider = nullptr;
        retired_.push_back(i);
    }
    c.proxy_ = kNone;
    --liveProxies_;
    if (endOverlaps) EndOverlaps(c.handle());
}

void World::Remove(uint32_t i) {
    GridRemove(proxies_[i].frame, i);
    Proxy& p = proxies_[i];
    if (p.node != kNone) {
        Node& node = nodes_[p.node];
        if (p.prevInNode != kNone) {
            proxies_[p.prevInNode].nextInNode = p.nextInNode;
        } else {
            node.firstProxy = p.nextInNode;
        }
        if (p.nextInNode != kNone) proxies_[p.nextInNode].prevInNode = p.prevInNode;
        ReleaseNode(p.node);
    }
    p = Proxy{};
    freeProxies_.push_back(i);
}

void World::Retire() {
    if (retired_.empty()) return;
    const std::size_t placed = liveProxies_ - joining_.size();
    if (retired_.size() <= placed) {
        for (uint32_t i : retired_) Remove(i);
        retired_.clear();
        return;
    }
    // Most colliders have left (a scene was unloaded): forget every cell and node and let
    // the few that stay join again. The storage is kept for the next level.
    for (Frame& f : frames_) {
        f.roots.clear();
        Grid& g = f.grid;
        std::fill(g.heads.begin(), g.heads.end(), kNone);
        g.large.clear();
        g.largeBoxes.clear();
        g.largeSolids.clear();
        g.largeSolidsStale = false;
        g.entries = g.members = 0;
        g.layers = 0;
        ++g.version;
        ++g.membership;
        g.StampEverywhere();
        g.hasBounds = false;
    }
    chunks_.clear();
    freeChunks_.clear();
    nodes_.clear();
    freeNodes_.clear();
    retired_.clear();
    freeProxies_.clear();
    // The unloaded scene's frames are free for the next one's (and their grids with them).
    FreeFrames();
    if (liveProxies_ == 0) {
        // Nobody stays: every slot is free again, without visiting them.
        proxies_.clear();
        moving_.clear();
        movers_.clear();
        moverSeen_.clear();
        return;
    }
    for (uint32_t i = 0; i < proxies_.size(); ++i) {
        Proxy& p = proxies_[i];
        if (!p.live) {
            p = Proxy{};
            freeProxies_.push_back(i);
            continue;
        }
        if (p.joinSlot != kNone) continue;
        p.node = p.prevInNode = p.nextInNode = kNone;
        p.inGrid = p.inLarge = false;
        if (p.mover) {
            GridInsert(0, i);
            continue;
        }
        LeaveMoving(i);
        p.joinSlot = static_cast<uint32_t>(joining_.size());
        joining_.push_back(i);
    }
}

void World::FreeFrames() {
    for (uint32_t f = 1; f < frames_.size(); ++f) {
        Frame& fr = frames_[f];
        if (fr.live && !fr.active && fr.roots.empty()) {
            fr.live = false;
            fr.component = nullptr;
            fr.componentHandle = Handle{};
            fr.root = nullptr;
        }
    }
}

void World::ShapeChanged(Collider& c) {
    ++changes_;
    if (c.proxy_ == kNone) return;
    Proxy& p = proxies_[c.proxy_];
    if (p.trigger != c.trigger_) frames_[p.frame].grid.StampEverywhere();  // what rays meet changed
    p.trigger = c.trigger_;
    if (p.joinSlot != kNone) return;  // its shape is made when it joins
    ComputeShape(p);
    GridUpdate(c.proxy_);
    if (p.mover) MoverShapeMade(c.proxy_);
}

void World::MoverShapeMade(uint32_t proxy) {
    for (std::size_t k = 0; k < movers_.size(); ++k) {
        if (movers_[k] == proxy) moverSeen_[k].Take(&proxies_[proxy].collider->transform());
    }
}

void World::MoverMoved(Collider& mover) { ShapeChanged(mover); }

void World::MoverMoved(Collider& mover, const glm::mat4& localToWorld) {
    if (mover.proxy_ == kNone) return;
    Proxy& p = proxies_[mover.proxy_];
    p.trigger = mover.trigger_;
    const Shape shape = MoverShape(mover, localToWorld);
    p.kind = shape.kind;
    p.shape = Pack(shape);
    p.bounds = BoundsOf(shape);
    GridUpdate(mover.proxy_);
    MoverShapeMade(mover.proxy_);
}

void World::AddPending(const Transform* t, Handle object, bool body) {
    ++changes_;
    for (const Pending& p : pending_) {
        if (p.t == t && p.object == object && p.body == body) return;
    }
    pending_.push_back({t, object, body});
}

void World::BodyChanged(KinematicBody& body, bool active) {
    const Handle h = body.handle();
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [&](const Body& b) { return b.component == h; }), bodies_.end());
    if (active) bodies_.push_back({&body.transform(), h});
    AddPending(&body.transform(), body.gameObject().handle(), true);
}

void World::FrameChanged(PhysicsFrame& frame, bool active) {
    const Handle h = frame.handle();
    for (Frame& f : frames_) {
        if (f.live && f.component == &frame && f.componentHandle == h) {
            f.active = active;
            if (active) AddPending(f.root, frame.gameObject().handle(), false);
            return;
        }
    }
    if (!active) return;
    uint32_t slot = kNone;
    for (uint32_t f = 1; f < frames_.size(); ++f) {
        if (!frames_[f].live) {
            slot = f;
            break;
        }
    }
    if (slot == kNone) {
        if (frames_.size() > kMaxFrame) {
            // Its colliders stay indexed in the frame above it, which is just as correct.
            log::Warning("Physics: too many PhysicsFrames at once; this one is ignored");
            return;
        }
        frames_.emplace_back();
        slot = static_cast<uint32_t>(frames_.size() - 1);
    }
    Frame& f = frames_[slot];
    f.component = &frame;
    f.componentHandle = h;
    f.root = &frame.transform();
    f.live = f.active = true;
    f.identity = false;
    f.matricesKnown = false;
    f.rootSeen = ChainSeen{};
    if (f.grid.heads.empty()) {
        f.grid.heads.assign(kInitialBuckets, kNone);
        f.grid.stamps.assign(kInitialBuckets, f.grid.version);
        f.grid.StampEverywhere();
    }
    // Colliders already below it sit in the outer frame until the next sync moves them.
    AddPending(f.root, frame.gameObject().handle(), false);
}

void World::CollectProxies(uint32_t n, std::vector<uint32_t>& out) const {
    const Node& node = nodes_[n];
    for (uint32_t p = node.firstProxy; p != kNone; p = proxies_[p].nextInNode) out.push_back(p);
    for (uint32_t c = node.firstChild; c != kNone; c = nodes_[c].nextSibling) CollectProxies(c, out);
}

void World::Rebind(std::vector<uint32_t>& list) {
    rebindColliders_.clear();
    for (uint32_t i : list) {
        if (!proxies_[i].live) continue;  // listed twice
        Collider* c = proxies_[i].collider;
        rebindColliders_.push_back(c);
        Unregister(*c, false);
    }
    list.clear();
    for (Collider* c : rebindColliders_) Register(*c);
    rebindColliders_.clear();
}

// ---------------------------------------------------------------- World: sync

void World::UpdateFrameMatrices(Frame& f) {
    if (!f.component) return;
    if (f.matricesKnown && f.rootSeen.Same(f.root)) return;
    const glm::mat4 toWorld = f.root->localToWorld();
    f.rootSeen.Take(f.root);
    if (f.matricesKnown && toWorld == f.toWorld) return;  // the level did not move: its inverse still holds
    f.matricesKnown = true;
    ++f.matrixVersion;
    f.toWorld = toWorld;
    f.fromWorld = glm::inverse(f.toWorld);
    f.translationOnly = SameLinear(f.toWorld, glm::mat4(1.0f));
    f.shiftFromWorld = SameLinear(f.fromWorld, glm::mat4(1.0f));
}

void World::Walk(uint32_t n, Change parent, glm::vec3 delta) {
    Node& node = nodes_[n];
    if (!handles::Alive(node.object)) {
        CollectProxies(n, rebind_);
        return;
    }
    const Transform* t = node.t;
    const uint32_t sub = t->subtreeVersion();
    if (parent == Change::None && sub == node.subVersion) return;
    const uint32_t version = t->version();
    // Its own changes bump both counters; a change below bumps only the subtree's. When
    // they grew alike, nothing below changed: a slide shifts the branch without reading it.
    const bool onlyItself = sub - node.subVersion == version - node.version;
    node.subVersion = sub;
    Change change = parent;
    if (version != node.version) {
        node.version = version;
        if (!node.frameRoot) {  // a frame's own moves leave everything inside it in place
            const Transform* expected = node.parent != kNone ? nodes_[node.parent].t : nullptr;
            if (t->parent() != expected) {
                CollectProxies(n, rebind_);
                return;
            }
            // A branch that only slid (a wall flying in) is shifted, not rebuilt.
            const glm::mat4x3 pose = PoseIn(node.parent != kNone ? &nodes_[node.parent].pose : nullptr, *t);
            if (parent != Change::Full && SameLinear(pose, node.pose)) {
                change = Change::Translate;
                delta = glm::vec3(pose[3]) - glm::vec3(node.pose[3]);
            } else {
                change = Change::Full;
            }
            node.pose = pose;
        }
    } else if (change == Change::Translate) {
        node.pose[3] += delta;
    } else if (change == Change::Full && !node.frameRoot) {
        node.pose = PoseIn(node.parent != kNone ? &nodes_[node.parent].pose : nullptr, *t);
    }
    if (change != Change::None) {
        for (uint32_t p = node.firstProxy; p != kNone; p = proxies_[p].nextInNode) {
            Proxy& proxy = proxies_[p];
            if (change == Change::Translate) {
                Shift(proxy.shape, proxy.kind, delta);
                proxy.bounds.min += delta;
                proxy.bounds.max += delta;
            } else {
                ComputeShape(proxy);
            }
            GridUpdate(p);
        }
    }
    if (onlyItself && change == Change::Translate) {
        for (uint32_t c = node.firstChild; c != kNone; c = nodes_[c].nextSibling) ShiftBranch(c, delta);
        return;
    }
    for (uint32_t c = node.firstChild; c != kNone; c = nodes_[c].nextSibling) {
        // A still child is passed by here, without the call: most of a level's are.
        const Node& child = nodes_[c];
        if (change == Change::None && handles::Alive(child.object) && child.t->subtreeVersion() == child.subVersion) continue;
        Walk(c, change, delta);
    }
}

void World::ShiftBranch(uint32_t n, glm::vec3 delta) {
    Node& node = nodes_[n];
    node.pose[3] += delta;
    for (uint32_t p = node.firstProxy; p != kNone; p = proxies_[p].nextInNode) {
        Proxy& proxy = proxies_[p];
        Shift(proxy.shape, proxy.kind, delta);
        proxy.bounds.min += delta;
        proxy.bounds.max += delta;
        GridUpdate(p);
    }
    for (uint32_t c = node.firstChild; c != kNone; c = nodes_[c].nextSibling) ShiftBranch(c, delta);
}

void World::SyncNow() {
    if (syncing_) return;
    const uint32_t transforms = Transform::anyVersion(), releases = handles::ReleaseCount();
    if (synced_ && transforms == syncedTransforms_ && releases == syncedReleases_ && pending_.empty() && joining_.empty() &&
        retired_.empty()) {
        return;
    }
    syncing_ = true;
    if (!retired_.empty()) Retire();  // (tested here: a sync most often has nothing to let go or place)
    rebind_.clear();
    // Markers switched on or off: the colliders below them find their frame and body again.
    for (const Pending& pe : pending_) {
        if (!handles::Alive(pe.object)) continue;
        const uint32_t n = NodeOf(pe.t);
        if (n != kNone && nodes_[n].object == pe.object) {
            // A frame whose colliders joined it directly has nothing to move.
            const Node& node = nodes_[n];
            const bool ownRoot = node.frameRoot && frames_[node.frame].root == pe.t && frames_[node.frame].active;
            if (pe.body || !ownRoot) CollectProxies(n, rebind_);
        } else if (pe.body && liveProxies_ > joining_.size() + movers_.size()) {
            // No node: any colliders below sit in a frame nested under the body. Those still
            // waiting to join find their body when they do (at a level's build, that is all
            // of them: no need to look through every proxy).
            for (uint32_t i = 0; i < proxies_.size(); ++i) {
                const Proxy& p = proxies_[i];
                if (p.live && !p.mover && p.joinSlot == kNone && ObjectOf(p)->transform().IsChildOf(*pe.t)) rebind_.push_back(i);
            }
        }
    }
    pending_.clear();
    for (uint32_t f = 1; f < frames_.size(); ++f) {
        Frame& fr = frames_[f];
        if (!fr.live) continue;
        if (fr.active && !handles::Alive(fr.componentHandle)) fr.active = false;
        if (!fr.active) {
            for (uint32_t r : fr.roots) CollectProxies(r, rebind_);
            continue;
        }
        UpdateFrameMatrices(fr);
    }
    for (Frame& fr : frames_) {
        if (!fr.live || !fr.active) continue;
        for (std::size_t r = 0; r < fr.roots.size(); ++r) Walk(fr.roots[r], Change::None, glm::vec3(0.0f));
    }
    if (!rebind_.empty()) Rebind(rebind_);
    if (!retired_.empty()) Retire();
    FreeFrames();
    if (!joining_.empty()) Join();
    for (std::size_t k = 0; k < movers_.size(); ++k) {
        const uint32_t m = movers_[k];
        const Transform* t = &proxies_[m].collider->transform();
        if (m == skipMover_ || moverSeen_[k].Same(t)) continue;
        ComputeShape(proxies_[m]);
        GridUpdate(m);
        moverSeen_[k].Take(t);
    }
    syncing_ = false;
    ++changes_;
    // Counted from before the sync: anything it set off itself is looked at next time.
    synced_ = true;
    syncedTransforms_ = transforms;
    syncedReleases_ = releases;
    moverVersionAtSync_.resize(movers_.size());
    for (std::size_t k = 0; k < movers_.size(); ++k) moverVersionAtSync_[k] = proxies_[movers_[k]].collider->transform().version();
    // A transform changed during the sync, after its walk: its version is not the one the
    // sync saw, and OnlyMoverTouched must not take it for unchanged.
    if (Transform::anyVersion() != transforms) synced_ = false;
}

bool World::OnlyMoverTouched(uint32_t mover) {
    if (syncing_ || !synced_ || handles::ReleaseCount() != syncedReleases_ || !pending_.empty() || !joining_.empty() || !retired_.empty()) {
        return false;
    }
    if (moverVersionAtSync_.size() != movers_.size()) return false;
    std::size_t k = 0;
    while (k < movers_.size() && movers_[k] != mover) ++k;
    if (k == movers_.size()) return false;
    const Transform* t = &proxies_[mover].collider->transform();
    if (Transform::anyVersion() - syncedTransforms_ != t->version() - moverVersionAtSync_[k]) return false;
    // Nothing whose pose the sync keeps may hang on it: no collider's node, no frame's
    // matrix, no other mover's shape.
    if (NodeOf(t) != kNone) return false;
    auto onChain = [t](const ChainSeen& chain) {
        if (chain.depth < 0) return true;
        for (int d = 0; d < chain.depth; ++d) {
            if (chain.t[d] == t) return true;
        }
        return false;
    };
    for (std::size_t f = 1; f < frames_.size(); ++f) {
        const Frame& fr = frames_[f];
        if (fr.live && fr.component && (!fr.matricesKnown || onChain(fr.rootSeen))) return false;
    }
    for (std::size_t j = 0; j < movers_.size(); ++j) {
        if (j != k && onChain(moverSeen_[j])) return false;
    }
    syncedTransforms_ = Transform::anyVersion();
    moverVersionAtSync_[k] = t->version();
    ++changes_;
    return true;
}

}  // namespace engine::physics_detail

namespace engine::physics_detail {

// ---------------------------------------------------------------- World: room made ahead

namespace {
// Every collider hears its own activation (Collider::OnActivated is final): a level's other
// components (its tiles, its looks) are passed by without a type test. The order is
// GetComponentsInChildren's.
static_assert(Component::HooksOf<BoxCollider>() & Component::kHookActivation);
static_assert(Component::HooksOf<SphereCollider>() & Component::kHookActivation);
static_assert(Component::HooksOf<CapsuleCollider>() & Component::kHookActivation);
static_assert(Component::HooksOf<CharacterMover>() & Component::kHookActivation);
void CollidersBelow(const GameObject& o, std::vector<Collider*>& out) {
    for (const auto& c : o.components()) {
        if (c->destroyed() || !(c->hooks() & Component::kHookActivation)) continue;
        if (auto* collider = dynamic_cast<Collider*>(c.get())) out.push_back(collider);
    }
    for (const Transform* child : o.transform().children()) CollidersBelow(child->gameObject(), out);
}
}  // namespace

void World::MakeRoomFor(const GameObject& root) {
    Sync();  // frames known and their matrices current
    std::vector<Collider*> colliders;
    CollidersBelow(root, colliders);
    std::vector<uint32_t> entries(frames_.size(), 0), large(frames_.size(), 0);
    std::size_t joiners = 0;
    for (const Collider* c : colliders) {
        if (c->proxy_ != kNone || c->mover_) continue;
        ++joiners;
        // Where it would sit in its frame's cells, as it stands now.
        const uint32_t f = FindFrame(&c->transform());
        const glm::mat4 pose = frames_[f].fromWorld * c->transform().localToWorld();
        Shape shape;
        switch (c->shape_) {
            case Collider::Shape::Box: shape = MakeBox(c->centre_, c->size_, pose); break;
            case Collider::Shape::Sphere: shape = MakeSphere(c->centre_, c->radius_, pose); break;
            case Collider::Shape::Capsule: shape = MakeCapsule(c->centre_, c->radius_, c->height_, pose); break;
        }
        const Aabb bounds = BoundsOf(shape);
        glm::ivec3 lo{0}, hi{0};
        if (Finite(bounds)) ColliderCells(bounds, lo, hi);
        if (!Finite(bounds) || CellCount(lo, hi) > kMaxCellsPerProxy) {
            ++large[f];
        } else {
            entries[f] += static_cast<uint32_t>(CellCount(lo, hi));
        }
    }
    if (joiners == 0) return;
    const std::size_t proxies = proxies_.size() + joiners;
    proxies_.reserve(proxies);
    // The lists AllocProxy keeps room in, and a node for each joiner's transform and one
    // above it at most (a wall's piece and its anchor), with room to give them back.
    freeProxies_.reserve(proxies * 2);
    retired_.reserve(proxies * 2);
    joining_.reserve(joining_.size() + joiners);
    rehash_.reserve(proxies);
    nodes_.reserve(nodes_.size() + joiners * 2);
    freeNodes_.reserve(nodes_.size() + joiners * 2);
    uint32_t cells = 0;
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        Grid& g = frames_[f].grid;
        if (entries[f] > 0) Reserve(f, g.entries + entries[f]);
        cells += entries[f];
        g.large.reserve(g.large.size() + large[f]);
        g.largeBoxes.reserve(g.largeBoxes.size() + large[f]);
        g.largeSolids.reserve(g.large.size() + large[f]);
    }
    // At worst a chunk per entry.
    chunks_.reserve(chunks_.size() + cells);
    freeChunks_.reserve((chunks_.size() + cells) * 2);
}

}  // namespace engine::physics_detail
