#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/log/log.h"
#include "engine/physics/physics.h"

namespace engine {

// Trigger notifications are protected members of Component; this is the one door to them.
class PhysicsDispatch {
public:
    static void Enter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
    static void Stay(Component& c, Collider& other) { c.OnTriggerStay(other); }
};

}  // namespace engine

namespace engine::physics_detail {
namespace {

constexpr float kCellSize = 4.0f;
constexpr int64_t kMaxCellsPerProxy = 64;   // bigger colliders go to the frame's short list
constexpr int64_t kMaxQueryCells = 2048;    // bigger queries scan every bucket
constexpr uint32_t kInitialBuckets = 1024;  // power of two
constexpr uint32_t kChunkItems = 14;
constexpr int kMaxRayChunks = 4096;
constexpr uint32_t kMaxFrame = 0xFFFF;  // a proxy keeps its frame in 16 bits

bool Finite(const Aabb& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}

// Callers pass finite values only. Truncation plus a fix-up: std::floor is a library call
// on the baseline x86-64 and wasm targets, and this runs six times per moved collider.
// Written without branches (min, max, a compare): cell edges are crossed at random.
int CellOf(float v) {
    const float x = std::min(std::max(v * (1.0f / kCellSize), -1.0e8f), 1.0e8f);
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x < static_cast<float>(i));
}
// The cell just below v: CellOf(v) unless v lies on a cell boundary, then the one before.
int CellBelow(float v) {
    const float x = std::min(std::max(v * (1.0f / kCellSize), -1.0e8f), 1.0e8f);
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x <= static_cast<float>(i));
}

// A collider takes the cells its bounds reach into, not one whose boundary its face only
// lies on (tiles end on cell boundaries: this halves their cells). A query therefore
// starts one cell lower when its own minimum lies on a boundary, so touching still counts.
void ColliderCells(const Aabb& b, glm::ivec3& lo, glm::ivec3& hi) {
    // Component by component: cells returned as whole vectors cost a stall on every call
    // (two 32-bit halves stored, one 64-bit load), and a moved collider needs six.
    for (int k = 0; k < 3; ++k) {
        lo[k] = CellOf(b.min[k]);
        hi[k] = std::max(lo[k], CellBelow(b.max[k]));
    }
}

int64_t CellCount(glm::ivec3 lo, glm::ivec3 hi) {
    return int64_t(hi.x - lo.x + 1) * int64_t(hi.y - lo.y + 1) * int64_t(hi.z - lo.z + 1);
}

uint64_t Key(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }
bool PairLess(Handle a1, Handle b1, Handle a2, Handle b2) {
    return Key(a1) != Key(a2) ? Key(a1) < Key(a2) : Key(b1) < Key(b2);
}

bool ClipRay(glm::vec3 o, glm::vec3 d, const Aabb& box, float& t0, float& t1) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < box.min[i] || o[i] > box.max[i]) return false;
            continue;
        }
        float ta = (box.min[i] - o[i]) / d[i];
        float tb = (box.max[i] - o[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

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

void Shift(Shape& s, glm::vec3 d) {
    s.centre += d;
    s.a += d;
    s.b += d;
}

bool InMask(const GameObject* o, uint32_t mask) {
    const int layer = o->layer();
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

}  // namespace

// ---------------------------------------------------------------- World: registry

World::World(Engine&) {
    frames_.reserve(8);
    frames_.emplace_back();
    frames_[0].live = frames_[0].active = true;
    frames_[0].grid.heads.assign(kInitialBuckets, kNone);
    frames_[0].roots.reserve(64);
    moving_.reserve(16);
    movers_.reserve(4);
    pairs_.reserve(64);
    nextPairs_.reserve(64);
    solids_.reserve(64);
    rebind_.reserve(64);
    rebindColliders_.reserve(64);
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
    if (!freeProxies_.empty()) {
        const uint32_t i = freeProxies_.back();
        freeProxies_.pop_back();
        return i;
    }
    proxies_.emplace_back();
    return static_cast<uint32_t>(proxies_.size() - 1);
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

    uint32_t idx;
    if (!freeNodes_.empty()) {
        idx = freeNodes_.back();
        freeNodes_.pop_back();
    } else {
        nodes_.emplace_back();
        idx = static_cast<uint32_t>(nodes_.size() - 1);
    }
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
    if (memo_.node != kNone && memo_.nodeFrame == frame) {
        const Node& n = nodes_[memo_.node];
        if (n.live && n.t == parent && parent->physicsNode() == memo_.node) return memo_.node;
    }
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

void World::ComputeShape(Proxy& p) {
    const Collider& c = *p.collider;
    Shape shape;
    if (p.mover) {
        const glm::mat4 m = c.transform().localToWorld();
        const glm::vec3 centre = glm::vec3(m * glm::vec4(c.centre_, 1.0f));
        const float sx = glm::length(glm::vec3(m[0])), sy = glm::length(glm::vec3(m[1])), sz = glm::length(glm::vec3(m[2]));
        shape = MakeUprightCapsule(centre, std::fabs(c.radius_) * std::max(sx, sz), std::fabs(c.height_) * sy);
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
    if (c.proxy_ != kNone) return;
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
    if (p.mover) {
        p.frame = 0;
        p.body = c.handle();
        movers_.push_back(i);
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
        const glm::ivec3 lo = p.cellLo, hi = p.cellHi();
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                for (int z = lo.z; z <= hi.z; ++z) BucketAdd(g, Bucket(g, x, y, z), i);
            }
        }
        g.entries += static_cast<uint32_t>(CellCount(lo, hi));
    }
    joining_.clear();
}

void World::Unregister(Collider& c, bool endOverlaps) {
    if (c.proxy_ == kNone) return;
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
        if (p.mover) movers_.erase(std::remove(movers_.begin(), movers_.end(), i), movers_.end());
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
        g.entries = g.members = 0;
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
    if (c.proxy_ == kNone) return;
    Proxy& p = proxies_[c.proxy_];
    p.trigger = c.trigger_;
    if (p.joinSlot != kNone) return;  // its shape is made when it joins
    ComputeShape(p);
    GridUpdate(c.proxy_);
}

void World::MoverMoved(Collider& mover) { ShapeChanged(mover); }

void World::AddPending(const Transform* t, Handle object, bool body) {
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
    if (f.grid.heads.empty()) f.grid.heads.assign(kInitialBuckets, kNone);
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
    f.toWorld = f.root->localToWorld();
    f.fromWorld = glm::inverse(f.toWorld);
    f.translationOnly = SameLinear(f.toWorld, glm::mat4(1.0f));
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
    for (uint32_t c = node.firstChild; c != kNone; c = nodes_[c].nextSibling) Walk(c, change, delta);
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

void World::Sync() {
    if (syncing_) return;
    syncing_ = true;
    Retire();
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
    Retire();
    FreeFrames();
    Join();
    for (uint32_t m : movers_) {
        ComputeShape(proxies_[m]);
        GridUpdate(m);
    }
    syncing_ = false;
}

// ---------------------------------------------------------------- World: broad phase

uint32_t World::Bucket(const Grid& g, int x, int y, int z) {
    // Neighbours along z (a tunnel's length) take neighbouring buckets: a row of tiles joins,
    // and a query scans, a few cache lines of heads instead of one per cell. Rows along x
    // and y land far apart, spread by odd multipliers.
    const uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u + static_cast<uint32_t>(y) * 0x85EBCA77u + static_cast<uint32_t>(z);
    return h & static_cast<uint32_t>(g.heads.size() - 1);
}

void World::BucketAdd(Grid& g, uint32_t bucket, uint32_t proxy) {
    uint32_t head = g.heads[bucket];
    if (head == kNone || chunks_[head].count == kChunkItems) {
        uint32_t c;
        if (!freeChunks_.empty()) {
            c = freeChunks_.back();
            freeChunks_.pop_back();
        } else {
            chunks_.emplace_back();
            c = static_cast<uint32_t>(chunks_.size() - 1);
        }
        chunks_[c].next = head;
        chunks_[c].count = 0;
        g.heads[bucket] = c;
        head = c;
    }
    Chunk& h = chunks_[head];
    h.items[h.count++] = proxy;
}

void World::BucketRemove(Grid& g, uint32_t bucket, uint32_t proxy) {
    const uint32_t head = g.heads[bucket];
    for (uint32_t c = head; c != kNone; c = chunks_[c].next) {
        Chunk& ch = chunks_[c];
        for (uint32_t k = 0; k < ch.count; ++k) {
            if (ch.items[k] != proxy) continue;
            // Only the head chunk is ever partly filled: fill the hole from it.
            Chunk& h = chunks_[head];
            ch.items[k] = h.items[h.count - 1];
            if (--h.count == 0) {
                g.heads[bucket] = h.next;
                freeChunks_.push_back(head);
            }
            return;
        }
    }
}

void World::GridInsert(uint32_t frame, uint32_t i) {
    Grid& g = frames_[frame].grid;
    Proxy& p = proxies_[i];
    p.inGrid = true;
    ++g.members;
    auto grow = [&g](const Aabb& b) {
        g.bounds = g.hasBounds ? Merged(g.bounds, b) : b;
        g.hasBounds = true;
    };
    if (!Finite(p.bounds)) {  // overlaps nothing; kept only to be removed again
        p.inLarge = true;
        g.large.push_back(i);
        return;
    }
    glm::ivec3 lo, hi;
    ColliderCells(p.bounds, lo, hi);
    if (CellCount(lo, hi) > kMaxCellsPerProxy) {
        p.inLarge = true;
        g.large.push_back(i);
        grow(p.bounds);
        return;
    }
    p.inLarge = false;
    p.SetCells(lo, hi);
    // The frame's bounds take whole cells, so moves within them need no update.
    grow(Aabb{glm::vec3(lo) * kCellSize, glm::vec3(hi + 1) * kCellSize});
    for (int x = lo.x; x <= hi.x; ++x) {
        for (int y = lo.y; y <= hi.y; ++y) {
            for (int z = lo.z; z <= hi.z; ++z) {
                BucketAdd(g, Bucket(g, x, y, z), i);
                ++g.entries;
            }
        }
    }
    if (g.entries > g.heads.size() * 4) Rehash(frame, static_cast<uint32_t>(g.heads.size() * 2));
}

void World::GridRemove(uint32_t frame, uint32_t i) {
    Grid& g = frames_[frame].grid;
    Proxy& p = proxies_[i];
    if (!p.inGrid) return;
    p.inGrid = false;
    if (p.inLarge) {
        auto it = std::find(g.large.begin(), g.large.end(), i);
        if (it != g.large.end()) {
            *it = g.large.back();
            g.large.pop_back();
        }
    } else {
        const glm::ivec3 lo = p.cellLo, hi = p.cellHi();
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                for (int z = lo.z; z <= hi.z; ++z) {
                    BucketRemove(g, Bucket(g, x, y, z), i);
                    --g.entries;
                }
            }
        }
    }
    if (--g.members == 0) g.hasBounds = false;
}

void World::GridUpdate(uint32_t i) {
    Proxy& p = proxies_[i];
    if (p.inGrid && Finite(p.bounds)) {
        glm::ivec3 lo, hi;
        ColliderCells(p.bounds, lo, hi);
        if (!p.inLarge && lo == p.cellLo && hi == p.cellHi()) return;
        if (p.inLarge && CellCount(lo, hi) > kMaxCellsPerProxy) {
            Grid& g = frames_[p.frame].grid;
            g.bounds = g.hasBounds ? Merged(g.bounds, p.bounds) : p.bounds;
            g.hasBounds = true;
            return;
        }
    }
    GridRemove(p.frame, i);
    GridInsert(p.frame, i);
}

void World::Reserve(uint32_t frame, uint32_t entries) {
    // At most two entries per bucket once they are in, so the grid need not grow soon after.
    const Grid& g = frames_[frame].grid;
    uint32_t buckets = static_cast<uint32_t>(g.heads.size());
    while (buckets * 2u < entries) buckets *= 2;
    if (buckets != g.heads.size()) Rehash(frame, buckets);
}

void World::Rehash(uint32_t frame, uint32_t buckets) {
    Grid& g = frames_[frame].grid;
    const uint32_t s = NextStamp();
    std::vector<uint32_t>& members = rehash_;
    members.clear();
    for (uint32_t& head : g.heads) {
        for (uint32_t c = head; c != kNone;) {
            Chunk& ch = chunks_[c];
            for (uint32_t k = 0; k < ch.count; ++k) {
                Proxy& p = proxies_[ch.items[k]];
                if (p.stamp == s) continue;
                p.stamp = s;
                members.push_back(ch.items[k]);
            }
            const uint32_t next = ch.next;
            freeChunks_.push_back(c);
            c = next;
        }
        head = kNone;
    }
    g.heads.assign(buckets, kNone);
    g.entries = 0;
    for (uint32_t i : members) {
        const Proxy& p = proxies_[i];
        const glm::ivec3 lo = p.cellLo, hi = p.cellHi();
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                for (int z = lo.z; z <= hi.z; ++z) {
                    BucketAdd(g, Bucket(g, x, y, z), i);
                    ++g.entries;
                }
            }
        }
    }
    members.clear();
}

uint32_t World::NextStamp() {
    if (++stamp_ == 0) {
        for (std::size_t i = 0; i < proxies_.size(); ++i) proxies_[i].stamp = 0;
        stamp_ = 1;
    }
    return stamp_;
}

template <class Visit>
void World::Query(uint32_t frame, const Aabb& box, uint32_t stamp, Visit&& visit) {
    Grid& g = frames_[frame].grid;
    if (!g.hasBounds) return;
    for (std::size_t k = 0; k < g.large.size(); ++k) {
        const uint32_t i = g.large[k];
        Proxy& p = proxies_[i];
        if (p.stamp == stamp || !p.live || !Overlaps(p.bounds, box)) continue;
        p.stamp = stamp;
        visit(i);
    }
    Aabb clipped{glm::max(box.min, g.bounds.min), glm::min(box.max, g.bounds.max)};
    if (clipped.min.x > clipped.max.x || clipped.min.y > clipped.max.y || clipped.min.z > clipped.max.z) return;
    if (!Finite(clipped)) return;
    glm::ivec3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = CellBelow(clipped.min[k]);
        hi[k] = CellOf(clipped.max[k]);
    }
    auto scanBucket = [&](uint32_t head) {
        for (uint32_t c = head; c != kNone; c = chunks_[c].next) {
            const Chunk& ch = chunks_[c];
            for (uint32_t k = 0; k < ch.count; ++k) {
                const uint32_t i = ch.items[k];
                Proxy& p = proxies_[i];
                // Stamped only once visited: a ray walked in pieces shares one stamp, and
                // a collider rejected by an earlier piece may still lie in a later one.
                if (p.stamp == stamp || !p.live || !Overlaps(p.bounds, box)) continue;
                p.stamp = stamp;
                visit(i);
            }
        }
    };
    if (CellCount(lo, hi) > kMaxQueryCells) {
        for (uint32_t head : g.heads) scanBucket(head);
        return;
    }
    for (int x = lo.x; x <= hi.x; ++x) {
        for (int y = lo.y; y <= hi.y; ++y) {
            for (int z = lo.z; z <= hi.z; ++z) scanBucket(g.heads[Bucket(g, x, y, z)]);
        }
    }
}

Shape World::WorldShape(const Proxy& p) const {
    const Frame& f = frames_[p.frame];
    Shape s = Unpack(p.shape, p.kind);
    if (f.identity) return s;
    if (f.translationOnly) {  // a level root at rest
        Shift(s, glm::vec3(f.toWorld[3]));
        return s;
    }
    return Transformed(s, f.toWorld);
}

// ---------------------------------------------------------------- World: queries and the step

bool World::Raycast(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask, RaycastHit& hit) {
    const float dirLen = glm::length(direction);
    if (!(dirLen > 0.0f) || !(length > 0.0f) || !std::isfinite(dirLen)) return false;
    Sync();
    const glm::vec3 dir = direction / dirLen;
    float best = length;
    bool found = false;
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        Frame& fr = frames_[f];
        if (!fr.live || !fr.active || !fr.grid.hasBounds) continue;
        const glm::vec3 o = fr.identity ? origin : glm::vec3(fr.fromWorld * glm::vec4(origin, 1.0f));
        const glm::vec3 d = fr.identity ? dir : glm::vec3(fr.fromWorld * glm::vec4(dir, 0.0f));
        float t0 = 0.0f, t1 = best;
        if (!ClipRay(o, d, fr.grid.bounds, t0, t1)) continue;
        // Walk the ray in pieces about a cell long; a hit inside a piece is found by that
        // piece's query, so the first piece that ends beyond the best hit is the last.
        float chunk = kCellSize / std::max(glm::length(d), 1e-6f);
        chunk = std::max(chunk, (t1 - t0) / static_cast<float>(kMaxRayChunks));
        const uint32_t stamp = NextStamp();
        for (float ta = t0; ta <= t1;) {
            const float tb = std::min(t1, ta + chunk);
            const glm::vec3 pa = o + d * ta, pb = o + d * tb;
            Query(f, Aabb{glm::min(pa, pb), glm::max(pa, pb)}, stamp, [&](uint32_t i) {
                const Proxy& p = proxies_[i];
                if (p.trigger || !InMask(ObjectOf(p), mask)) return;
                float dist = 0.0f;
                glm::vec3 normal{0.0f};
                if (!physics_detail::Raycast(WorldShape(p), origin, dir, best, dist, normal)) return;
                best = dist;
                found = true;
                hit.distance = dist;
                hit.point = origin + dir * dist;
                hit.normal = normal;
                hit.collider = p.collider;
            });
            if (found && best <= tb) break;
            if (tb >= t1) break;
            ta = tb;
        }
    }
    return found;
}

const std::vector<SolidCandidate>& World::GatherSolids(const Aabb& worldBox, uint32_t mask, const CharacterMover& self) {
    solids_.clear();
    const Transform& selfT = self.transform();
    const GameObject* selfObject = &self.gameObject();
    const uint32_t selfProxy = self.proxy_;
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        const Frame& fr = frames_[f];
        if (!fr.live || !fr.active) continue;
        const Aabb box = fr.identity ? worldBox : TransformedBounds(worldBox, fr.fromWorld);
        Query(f, box, NextStamp(), [&](uint32_t i) {
            if (i == selfProxy) return;
            const Proxy& p = proxies_[i];
            const GameObject* object = ObjectOf(p);
            if (p.trigger || !InMask(object, mask)) return;
            if (object == selfObject || object->transform().IsChildOf(selfT)) return;
            SolidCandidate s;
            s.shape = WorldShape(p);
            s.bounds = BoundsOf(s.shape);
            if (Overlaps(s.bounds, worldBox)) solids_.push_back(s);
        });
    }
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
        for (uint32_t f = 0; f < frames_.size(); ++f) {
            const Frame& fr = frames_[f];
            if (!fr.live || !fr.active) continue;
            const Aabb box = fr.identity ? wb : TransformedBounds(wb, fr.fromWorld);
            Query(f, box, NextStamp(), [&](uint32_t c) {
                if (c == m) return;
                const Proxy& pc = proxies_[c];
                if (!pm.trigger && !pc.trigger) return;
                if (pc.body != Handle{}) {
                    if (pc.body == pm.body) return;  // one body's own colliders
                    if (c < m) return;               // two bodies: the pair is found from the lower index
                }
                if (ObjectOf(pc) == ObjectOf(pm)) return;
                if (!Overlap(ws, WorldShape(pc))) return;
                Pair pair;
                const Handle hm = pm.collider->handle(), hc = pc.collider->handle();
                const bool mFirst = Key(hm) < Key(hc);
                pair.a = mFirst ? hm : hc;
                pair.b = mFirst ? hc : hm;
                pair.ca = mFirst ? pm.collider : pc.collider;
                pair.cb = mFirst ? pc.collider : pm.collider;
                nextPairs_.push_back(pair);
            });
        }
    }
    auto less = [](const Pair& x, const Pair& y) { return PairLess(x.a, x.b, y.a, y.b); };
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
    // that both colliders still take part.
    auto takesPart = [](Handle h, const Collider* c) { return handles::Alive(h) && c->proxy_ != kNone; };
    auto deliver = [&](std::size_t i, bool toA) {
        const Pair pair = pairs_[i];
        if (pair.dead || !takesPart(pair.a, pair.ca) || !takesPart(pair.b, pair.cb)) return;
        Collider* self = toA ? pair.ca : pair.cb;
        Collider* other = toA ? pair.cb : pair.ca;
        GameObject& object = self->gameObject();
        const Handle objectHandle = object.handle();
        for (std::size_t k = 0; k < object.components().size(); ++k) {
            if (pairs_[i].dead || !takesPart(pair.a, pair.ca) || !takesPart(pair.b, pair.cb)) return;
            if (!handles::Alive(objectHandle)) return;
            Component* comp = object.components()[k].get();
            if (!comp->isActiveAndEnabled()) continue;
            if (pair.enter) {
                PhysicsDispatch::Enter(*comp, *other);
            } else {
                PhysicsDispatch::Stay(*comp, *other);
            }
        }
    };
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].dead || !takesPart(pairs_[i].a, pairs_[i].ca) || !takesPart(pairs_[i].b, pairs_[i].cb)) continue;
        deliver(i, true);
        deliver(i, false);
    }
}

}  // namespace engine::physics_detail
