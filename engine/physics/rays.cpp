#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "engine/physics/cells.h"
#include "engine/physics/grid_queries.h"
#include "engine/physics/physics.h"
#include "engine/physics/ray_memo.h"

namespace engine::physics_detail {
namespace {

constexpr int kMaxRayChunks = 4096;

// Any three indexable floats: the short-ray path keeps its point and direction in plain
// arrays, which a glm::vec3 made for the call would spill to memory.
template <class V>
[[gnu::always_inline]] inline bool ClipRay(const V& o, const V& d, const Aabb& box, float& t0, float& t1) {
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

}  // namespace

// ---------------------------------------------------------------- World: rays

const World::RayMemo::Entry& World::CoarseEntry(Grid& g, glm::ivec3 lo, glm::ivec3 hi) {
    RayMemo& m = g.rays;
    RayMemo::Entry& e = m.entries[RangeHash(lo, hi) & (kMemoEntries - 1)];
    if (e.generation == m.generation && e.lo == lo && e.hi == hi) return e;
    e.generation = m.generation;
    e.lo = lo;
    e.hi = hi;
    e.first = static_cast<uint32_t>(m.items.size());
    auto add = [&](uint32_t i) {
        const Proxy& p = proxies_[i];
        m.items.push_back({p.bounds, i, p.layer, !Finite(p.bounds)});
    };
    // The large ones that reach the cells (a long level has a hundred, each a wall's whole
    // piece): one that does not can meet no ray's box in them, so leaving it out changes no
    // answer, and those that are kept keep their order.
    constexpr float kHair = 1e-30f;
    const Aabb cells{glm::vec3(lo) * kCellSize - kHair, glm::vec3(hi + 1) * kCellSize + kHair};
    for (uint32_t k : LargeSolids(g)) {
        const Aabb& b = g.largeBoxes[k].bounds;  // (the proxy's, beside the list)
        if (!Overlaps(b, cells) && Finite(b)) continue;
        const uint32_t i = g.large[k];
        if (proxies_[i].live) add(i);
    }
    const uint32_t stamp = NextStamp();
    ForEachInCells(g, lo, hi, [&](uint32_t i) {
        Proxy& p = proxies_[i];
        if (p.stamp == stamp || !p.live || p.trigger) return;
        p.stamp = stamp;
        add(i);
    });
    e.count = static_cast<uint32_t>(m.items.size()) - e.first;
    return e;
}

const World::RayCandidate* World::CoarseCandidates(Frame& f, const Aabb& clipped, uint32_t& count) {
    Grid& g = f.grid;
    RayMemo& m = g.rays;
    if (clipped.min.x > clipped.max.x || clipped.min.y > clipped.max.y || clipped.min.z > clipped.max.z) return nullptr;
    if (!Finite(clipped)) return nullptr;
    glm::ivec3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = CellBelow(clipped.min[k]);
        hi[k] = CellOf(clipped.max[k]);
    }
    if (CellCount(lo, hi) > kMaxMemoCells) return nullptr;
    if (m.items.size() > kMemoItems - 256) ResetRayMemo(f);
    const RayMemo::Entry& e = CoarseEntry(g, lo, hi);
    count = e.count;
    return m.items.data() + e.first;
}

const World::RayCandidate* World::FillFine(Frame& f, glm::ivec3 flo, glm::ivec3 fhi, RayMemo::FineEntry& fe, uint32_t& count) {
    Grid& g = f.grid;
    RayMemo& m = g.rays;
    // Kept only for a range the coarse memo takes, so a kept one needs no more tests.
    const glm::ivec3 lo{flo.x >> kFineShift, flo.y >> kFineShift, flo.z >> kFineShift};
    const glm::ivec3 hi{fhi.x >> kFineShift, fhi.y >> kFineShift, fhi.z >> kFineShift};
    if (CellCount(lo, hi) > kMaxMemoCells) return nullptr;
    if (m.items.size() > kMemoItems - 256 || m.fineItems.size() > kFineItems - 256) ResetRayMemo(f);
    const RayMemo::Entry& e = CoarseEntry(g, lo, hi);
    fe.generation = m.generation;
    fe.lo = flo;
    fe.hi = fhi;
    fe.first = static_cast<uint32_t>(m.fineItems.size());
    for (int i = 0; i < 4; ++i) {
        // FineBelow(v) is flo for every v in (2 flo, 2 flo + 2] and FineOf(v) fhi for every v
        // in [2 fhi, 2 fhi + 2), as v / 4 * 2 is exact, but for the tiniest v, which may round
        // to a zero on the other side: those are left out of the cells next to zero (and take
        // the full lookup). The fourth lane is z again.
        constexpr float kTiny = 0x1p-100f;
        const int a = i < 3 ? i : 2;
        fe.minAbove[i] = flo[a] == 0 ? kTiny : static_cast<float>(flo[a]) * kFineSize;
        fe.minUpTo[i] = static_cast<float>(flo[a] + 1) * kFineSize;
        fe.maxFrom[i] = static_cast<float>(fhi[a]) * kFineSize;
        fe.maxBelow[i] = fhi[a] == -1 ? -kTiny : static_cast<float>(fhi[a] + 1) * kFineSize;
    }
    // Every candidate that meets the box meets its clipped part (a grid's bounds hold all
    // its finite members), and so the fine cells around it; the unbounded ones stay in.
    // Widened by a hair: v / kCellSize may round to zero for the tiniest v.
    constexpr float kHair = 1e-30f;
    const Aabb cells{glm::vec3(flo) * kFineSize - kHair, glm::vec3(fhi + 1) * kFineSize + kHair};
    const RayCandidate* const items = m.items.data() + e.first;
    for (uint32_t k = 0; k < e.count; ++k) {
        if (items[k].unbounded || Overlaps(items[k].bounds, cells)) m.fineItems.push_back(items[k]);
    }
    fe.count = static_cast<uint32_t>(m.fineItems.size()) - fe.first;
    count = fe.count;
    return m.fineItems.data() + fe.first;
}

inline const World::RayCandidate* World::MemoCandidates(uint32_t frame, const Aabb& box, uint32_t& count) {
    Frame& f = frames_[frame];
    Grid& g = f.grid;
    RayMemo& m = g.rays;
    RayMemoUpToDate(f);
    // The cells exactly as Query finds them.
    const Aabb clipped{glm::max(box.min, g.bounds.min), glm::min(box.max, g.bounds.max)};
    if (!m.fineCells) return CoarseCandidates(f, clipped, count);
    // The grid's bounds are finite here, so a clipped side is infinite only where it is also
    // empty: one test per axis finds both (and a NaN).
    if (!(clipped.min.x <= clipped.max.x) || !(clipped.min.y <= clipped.max.y) || !(clipped.min.z <= clipped.max.z)) return nullptr;
    const glm::ivec3 flo{FineBelow(clipped.min.x), FineBelow(clipped.min.y), FineBelow(clipped.min.z)};
    const glm::ivec3 fhi{FineOf(clipped.max.x), FineOf(clipped.max.y), FineOf(clipped.max.z)};
    RayMemo::FineEntry* fe = nullptr;
    return FineList(f, flo, fhi, fe, count);
}

void World::ResetRayMemo(Frame& f) {
    Grid& g = f.grid;
    RayMemo& m = g.rays;
    if (m.entries.empty()) {
        m.entries.resize(kMemoEntries);
        m.items.reserve(kMemoItems);
        m.fine.resize(kFineEntries);
        m.fineItems.reserve(kFineItems);
        m.shapes.resize(kMemoShapes);
    }
    m.gridVersion = g.version;
    m.matrixVersion = f.matrixVersion;
    if (++m.generation == 0) {
        for (RayMemo::Entry& e : m.entries) e.generation = 0;
        for (RayMemo::Entry& e : m.fine) e.generation = 0;
        for (RayMemo::WorldShapeSlot& s : m.shapes) s.generation = 0;
        m.generation = 1;
    }
    m.items.clear();
    m.fineItems.clear();
    // Every box asked about lies inside the grid's bounds (it is clipped to them).
    const glm::vec3 far = glm::max(glm::abs(g.bounds.min), glm::abs(g.bounds.max));
    m.fineCells = far.x < kFineLimit && far.y < kFineLimit && far.z < kFineLimit;
}

template <class Visit>
bool World::MemoQuery(uint32_t frame, const Aabb& box, Visit&& visit) {
    uint32_t count = 0;
    const RayCandidate* const items = MemoCandidates(frame, box, count);
    if (!items) return false;
    for (uint32_t k = 0; k < count; ++k) {
        if (Overlaps(items[k].bounds, box)) visit(items[k]);
    }
    return true;
}

inline glm::vec3 World::LocalDirection(Frame& f, glm::vec3 dir) {
    RayMemo& m = f.grid.rays;
    // Compared bit for bit: -0 and 0 carry into different signs of zero.
    if (m.dirMatrixVersion != f.matrixVersion || std::memcmp(&m.worldDir, &dir, sizeof dir) != 0) {
        m.dirMatrixVersion = f.matrixVersion;
        m.worldDir = dir;
        m.localDir = glm::vec3(f.fromWorld * glm::vec4(dir, 0.0f));
        m.localDirNearUnit = glm::dot(m.localDir, m.localDir) <= 1.0001f;
    }
    return m.localDir;
}

inline bool World::ShortRayThroughMemo(uint32_t f, glm::vec3 origin, glm::vec3 dir, uint32_t mask, float& best, bool& found, RaycastHit& hit) {
    // The general path's steps for a turned frame and a ray under a cell long, each with the
    // very same arithmetic (the origin as fromWorld * vec4(origin, 1) makes it), written out
    // so that nothing is done twice.
    Frame& fr = frames_[f];
    const glm::mat4& m = fr.fromWorld;
    float o[3], d[3];
    {
        const glm::vec3 ld = LocalDirection(fr, dir);
        if (!fr.grid.rays.localDirNearUnit) return false;
        IntoFrame(m, origin, o);
        for (int i = 0; i < 3; ++i) d[i] = ld[i];
    }
    float t0 = 0.0f, t1 = best;
    if (!ClipRay(o, d, fr.grid.bounds, t0, t1)) return true;  // misses the frame
    if (!(t1 - t0 <= 0.99f * kCellSize)) return false;
    const Aabb box = StretchBox(o, d, t0, t1);
    uint32_t count = 0;
    const RayCandidate* const items = MemoCandidates(f, box, count);
    if (!items) return false;
    RaysAmongCandidates(fr.grid.rays, items, count, box, mask, origin, dir, best, found, hit);
    return true;
}

inline void World::RaysAmongCandidates(RayMemo& memo, const RayCandidate* items, uint32_t count, const Aabb& box, uint32_t mask, glm::vec3 origin,
                                       glm::vec3 dir, float& best, bool& found, RaycastHit& hit) {
    for (uint32_t k = 0; k < count; ++k) {
        const RayCandidate& c = items[k];
        if (!Overlaps(c.bounds, box) || !InMask(c.layer, mask)) continue;
        const Shape& s = MemoShape(memo, c.proxy);
        float dist = 0.0f;
        glm::vec3 normal{0.0f};
        const bool hits = s.kind == Kind::Box ? RaycastBox(s, origin, dir, best, dist, normal) : physics_detail::Raycast(s, origin, dir, best, dist, normal);
        if (!hits) continue;
        best = dist;
        found = true;
        SetHit(hit, origin, dir, dist, normal, proxies_[c.proxy].collider);
    }
}

bool World::Raycast(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask, RaycastHit& hit) {
    // A unit direction (the usual straight down or sideways) is its own length and its own
    // normal: the square root and the divisions, which every later step waits for, are
    // skipped with the very same values.
    const float dirLen2 = glm::dot(direction, direction);
    const float dirLen = dirLen2 == 1.0f ? 1.0f : glm::length(direction);
    if (!(dirLen > 0.0f) || !(length > 0.0f) || !std::isfinite(dirLen)) return false;
    Sync();
    if (GameObject::layerVersion() != layersSeen_) RefreshLayers();
    const glm::vec3 dir = dirLen == 1.0f ? direction : direction / dirLen;
    float best = length;
    bool found = false;
    Frame* const frames = frames_.data();  // a ray neither adds nor drops a frame
    const uint32_t frameCount = static_cast<uint32_t>(frames_.size());
    for (uint32_t f = 0; f < frameCount; ++f) {
        Frame& fr = frames[f];
        if (!fr.live || !fr.active || !fr.grid.hasBounds || (fr.grid.layers & mask) == 0) continue;
        if (queryCaches_ && !fr.identity && ShortRayThroughMemo(f, origin, dir, mask, best, found, hit)) continue;
        RayInFrame(f, origin, dir, mask, best, found, hit);
    }
    return found;
}

// ---------------------------------------------------------------- World: a run of rays

inline bool World::ProbeHolds(const RayRun& r) const {
    // Nothing registered, left, reshaped or marked, no sync that did anything, no transform
    // moved and no handle let go since the set-up: the world is as the set-up left it, synced.
    return r.known && Transform::anyVersion() == r.transforms && handles::ReleaseCount() == r.releases && changes_ == r.changes &&
           GameObject::layerVersion() == r.layers && queryCaches_ == r.caches;
}

void World::SetUpProbe(RayRun& r) {
    // Raycast's own steps before its loop over the frames (the sync is done), then the
    // loop's choices.
    if (GameObject::layerVersion() != layersSeen_) RefreshLayers();
    r.layers = GameObject::layerVersion();
    r.transforms = Transform::anyVersion();
    r.releases = handles::ReleaseCount();
    r.changes = changes_;
    r.caches = queryCaches_;
    const uint32_t frameCount = static_cast<uint32_t>(frames_.size());
    r.general = !queryCaches_ || frameCount > RayRun::kFrames;
    r.planCount = 0;
    r.last = nullptr;  // (kept below when it still stands for the run's one frame)
    // A sync that left work for the next one: set up again at every cast (never seen).
    r.known = SyncClean();
    if (r.general) return;
    for (uint32_t f = 0; f < frameCount; ++f) {
        Frame& fr = frames_[f];
        if (!fr.live || !fr.active || !fr.grid.hasBounds || (fr.grid.layers & r.mask) == 0) continue;
        RayRun::Plan& plan = r.plans[r.planCount++];
        plan = RayRun::Plan{};
        plan.frame = f;
        if (fr.identity) continue;
        const glm::vec3 ld = LocalDirection(fr, r.dir);
        plan.memo = fr.grid.rays.localDirNearUnit;
        for (int i = 0; i < 3; ++i) plan.d[i] = ld[i];
        // The inner box: each side pulled in by a little more than the ray's reach along that
        // axis, then proved with the very operations of ClipRay and of the ray's box (rounding
        // keeps their order, so what holds at the inner box's edge for the whole length holds
        // for every origin inside it and every shorter best): from there the clip leaves the
        // ray whole, and its box lies within the grid's bounds, so clipping it changes nothing.
        const Aabb& b = fr.grid.bounds;
        plan.inner = true;
        for (int i = 0; i < 3; ++i) {
            const float d = plan.d[i];
            const float margin = r.length * std::fabs(d) * 1.01f + 1e-4f * std::max(std::fabs(b.min[i]), std::fabs(b.max[i])) + 1e-6f;
            plan.innerMin[i] = b.min[i] + margin;
            plan.innerMax[i] = b.max[i] - margin;
            const float lo = plan.innerMin[i], hi = plan.innerMax[i];
            bool proved = lo >= b.min[i] && hi <= b.max[i] && lo <= hi && lo + d * r.length >= b.min[i] && hi + d * r.length <= b.max[i];
            if (!(std::fabs(d) < 1e-12f)) {
                // d > 0: the far side's (max - o) / d; d < 0: the near side's (min - o) / d. Both
                // must reach the length; the other side's is then never above 0.
                const float reach = d > 0.0f ? (b.max[i] - hi) / d : (b.min[i] - lo) / d;
                proved = proved && reach >= r.length;
            }  // else ClipRay only asks whether the origin lies within
            if (!proved) plan.inner = false;
        }
        LayRegions(r, plan);
    }
}

template <bool kColliderOnly>
[[gnu::always_inline]] inline bool World::AnswerInRegion(RayRun& r, const RayRun::Region& g, const RayRun::Plan& plan, glm::vec3 origin,
                                                           float& best, bool& found, RaycastHit* hit) {
    if (!hit && g.always) {
        found = true;
        return true;
    }
    if (kColliderOnly && g.always && g.count == 1 && !g.members[0].bounds) {
        // Its one candidate is met from everywhere in it: that is the hit, wherever it is met.
        hit->collider = proxies_[g.members[0].proxy].collider;
        found = true;
        return true;
    }
    if (hit && g.count == 1 && g.members[0].entry >= 0 && !g.members[0].bounds) {
        // Hit from everywhere in the region, where that one slab is entered last: RaycastSlabs'
        // own steps for it alone give its answer, bit for bit (the length is whole).
        const RayRun::Member& mb = g.members[0];
        const BoxSlabs& b = mb.slabs;
        const int i = mb.entry;
        float t1, t2, sign;
        SlabCrossing(b, i, origin - b.centre, t1, t2, sign);
        best = t1;
        found = true;
        SetHit(*hit, origin, r.dir, t1, b.axis[i] * sign, proxies_[mb.proxy].collider);
        return true;
    }
    Aabb box;
    if (g.bounds) {  // ProbeShort's box, made the very same way
        const glm::mat4& m = frames_[g.frame].fromWorld;
        float o[3];
        IntoFrame(m, origin, o);
        const float d[3] = {plan.d[0], plan.d[1], plan.d[2]};
        box = StretchBox(o, d, 0.0f, best);
    }
    for (uint32_t k = 0; k < g.count; ++k) {
        const RayRun::Member& mb = g.members[k];
        if (mb.bounds && !Overlaps(mb.candidateBounds, box)) continue;
        float dist = 0.0f;
        glm::vec3 normal{0.0f};
        const bool hits = mb.box ? RaycastSlabs(mb.slabs, origin, best, dist, normal)
                                 : physics_detail::Raycast(MemoShape(frames_[g.frame].grid.rays, mb.proxy), origin, r.dir, best, dist, normal);
        if (!hits) continue;
        best = dist;
        found = true;
        if (!hit) return true;
        SetHit(*hit, origin, r.dir, dist, normal, proxies_[mb.proxy].collider);
    }
    return true;
}

template <bool kColliderOnly>
[[gnu::always_inline]] inline bool World::ProbeRegion(RayRun& r, RayRun::Plan& plan, glm::vec3 origin, float& best, bool& found, RaycastHit* hit) {
    // The origin's lattice cell, all three axes at once: truncated, then one less where
    // that rounded up (a floor without the library call).
    const SpanLanes v = {origin.x, origin.y, origin.z, origin.z};
    const SpanLanes x = (v - plan.off) * plan.inv;
    constexpr SpanLanes kFar = {1.0e7f, 1.0e7f, 1.0e7f, 1.0e7f};
    if (!AllThree((x < kFar) & (x > -kFar))) return false;
    KeyLanes key = __builtin_convertvector(x, KeyLanes);
    key += x < __builtin_convertvector(key, SpanLanes);
    uint32_t h = static_cast<uint32_t>(key[0]) * 0x9E3779B1u + static_cast<uint32_t>(key[1]) * 0x85EBCA77u +
                 static_cast<uint32_t>(key[2]) * 0xC2B2AE3Du + plan.frame * 0x27D4EB2Fu;
    h ^= h >> 15;
    RayRun::Region& g = r.regions[h & (RayRun::kRegions - 1)];
    const bool holds = AllThree(g.key == key) && g.frame == plan.frame && g.state == RayRun::kProved && RegionStands(g);
    if (!holds && !FindRegion(r, plan, g, key)) return false;
    if (!g.Contains(origin)) return false;  // in the sliver by its edge
    if (r.planCount == 1) r.last = &g;
    return AnswerInRegion<kColliderOnly>(r, g, plan, origin, best, found, hit);
}

[[gnu::always_inline]] inline bool World::ProbeShort(RayRun& r, RayRun::Plan& plan, glm::vec3 origin, float& best, bool& found, RaycastHit* hit,
                                                       bool tryRegion) {
    if (tryRegion && plan.regions && best == r.length && ProbeRegion<false>(r, plan, origin, best, found, hit)) return true;
    Frame& fr = frames_[plan.frame];
    const glm::mat4& m = fr.fromWorld;
    float o[3];
    IntoFrame(m, origin, o);
    const float d[3] = {plan.d[0], plan.d[1], plan.d[2]};
    float t0 = 0.0f, t1 = best;
    bool inner = plan.inner;
    for (int i = 0; i < 3; ++i) inner = inner && o[i] >= plan.innerMin[i] && o[i] <= plan.innerMax[i];
    if (!inner && !ClipRay(o, d, fr.grid.bounds, t0, t1)) return true;  // misses the frame
    if (!(t1 - t0 <= 0.99f * kCellSize)) return false;
    const Aabb box = StretchBox(o, d, t0, t1);
    Grid& g = fr.grid;
    RayMemo& memo = g.rays;
    const RayCandidate* items = nullptr;
    uint32_t count = 0;
    // MemoCandidates, step for step, but for the range kept from the last lookup: while the
    // memo's generation stays, it is the memo that range was looked up in (current then, and
    // any change to the grid or the frame since has made the run set up afresh, which forgets
    // the range, or the memo start a new generation), and a box in the same fine cells reads
    // the same list. The cells are told by the box's edges against the range's (see Plan).
    const Aabb clipped = inner ? box : Aabb{glm::max(box.min, g.bounds.min), glm::min(box.max, g.bounds.max)};
    if (plan.generation == memo.generation && memo.gridVersion == g.version) {
        // (An origin in the inner box makes a clipped box that holds it.)
        if (!inner && (!(clipped.min.x <= clipped.max.x) || !(clipped.min.y <= clipped.max.y) || !(clipped.min.z <= clipped.max.z))) return false;
        const SpanLanes lo = {clipped.min.x, clipped.min.y, clipped.min.z, clipped.min.z};
        const SpanLanes hi = {clipped.max.x, clipped.max.y, clipped.max.z, clipped.max.z};
        const auto in = (lo > plan.minAbove) & (lo <= plan.minUpTo) & (hi >= plan.maxFrom) & (hi < plan.maxBelow);
        if (AllThree(in)) {
            items = memo.fineItems.data() + plan.first;
            count = plan.count;
        }
    }
    if (!items) {
        RayMemoUpToDate(fr);
        if (!memo.fineCells) {
            items = CoarseCandidates(fr, clipped, count);
            if (!items) return false;
        } else {
            if (!(clipped.min.x <= clipped.max.x) || !(clipped.min.y <= clipped.max.y) || !(clipped.min.z <= clipped.max.z)) return false;
            const glm::ivec3 flo{FineBelow(clipped.min.x), FineBelow(clipped.min.y), FineBelow(clipped.min.z)};
            const glm::ivec3 fhi{FineOf(clipped.max.x), FineOf(clipped.max.y), FineOf(clipped.max.z)};
            RayMemo::FineEntry* fe = nullptr;
            items = FineList(fr, flo, fhi, fe, count);
            if (!items) return false;
            plan.minAbove = fe->minAbove;
            plan.minUpTo = fe->minUpTo;
            plan.maxFrom = fe->maxFrom;
            plan.maxBelow = fe->maxBelow;
            plan.first = static_cast<uint32_t>(items - memo.fineItems.data());
            plan.count = count;
            plan.generation = memo.generation;
        }
    }
    const glm::vec3 dir = r.dir;
    for (uint32_t k = 0; k < count; ++k) {
        const RayCandidate& c = items[k];
        if (!Overlaps(c.bounds, box) || !InMask(c.layer, r.mask)) continue;
        RayRun::Prepared& p = r.shapes[c.proxy & (RayRun::kShapes - 1)];
        if (p.proxy != c.proxy || p.frame != plan.frame || p.generation != memo.generation) {
            const Shape& s = MemoShape(memo, c.proxy);
            p.proxy = c.proxy;
            p.frame = plan.frame;
            p.generation = memo.generation;
            p.box = s.kind == Kind::Box;
            if (p.box) SlabsFor(s, dir, p.slabs);
        }
        float dist = 0.0f;
        glm::vec3 normal{0.0f};
        bool hits;
        if (p.box) {
            hits = RaycastSlabs(p.slabs, origin, best, dist, normal);
        } else {
            const Shape& s = MemoShape(memo, c.proxy);
            hits = physics_detail::Raycast(s, origin, dir, best, dist, normal);
        }
        if (!hits) continue;
        best = dist;
        found = true;
        if (!hit) return true;
        SetHit(*hit, origin, dir, dist, normal, proxies_[c.proxy].collider);
    }
    return true;
}

void World::ProbeInFrame(const RayRun& r, uint32_t frame, glm::vec3 origin, float& best, bool& found, RaycastHit* hit) {
    RaycastHit scratch;
    RayInFrame(frame, origin, r.dir, r.mask, best, found, hit ? *hit : scratch);
}

template <bool kColliderOnly>
[[gnu::always_inline]] inline bool World::CastProbe(RayRun& r, glm::vec3 origin, RaycastHit* hit) {
    // In the region the last cast was answered in: a run through one frame, so the region's
    // answer is the cast's. (It is forgotten whenever the run is set up again.)
    if (!ProbeHolds(r)) return CastProbeWalk(r, origin, hit, false);
    float best = r.length;
    bool found = false;
    if (RayRun::Region* g = r.last; g && g->Contains(origin) && RegionStands(*g)) {
        AnswerInRegion<kColliderOnly>(r, *g, r.plans[0], origin, best, found, hit);
        return found;
    }
    // Another region of the run's one frame.
    if (r.planCount == 1 && r.plans[0].regions) {
        if (ProbeRegion<kColliderOnly>(r, r.plans[0], origin, best, found, hit)) return found;
        return CastProbeWalk(r, origin, hit, true);
    }
    return CastProbeWalk(r, origin, hit, false);
}

inline bool World::MeetProbe(RayRun& r, glm::vec3 origin, Collider*& collider) {
    RaycastHit hit;  // (only its collider is read, and only it may be written)
    if (!CastProbe<true>(r, origin, &hit)) return false;
    collider = hit.collider;
    return true;
}

int World::MeetRow(RayRun& r, glm::vec2 xy, const float* z, int count, Collider** met) {
    // Nothing changes between casts of a row. Where a station was answered by a region's one
    // candidate met from all of it, the next ones in that region (the same x and y, a z
    // within its box) are too; and the region a row went on into is kept beside it, for the
    // next row to go straight on into (any region that holds and takes the origin answers it).
    auto whole = [&](const RayRun::Region* g) {
        return g && g->state == RayRun::kProved && g->always && g->count == 1 && !g->members[0].bounds && RegionStands(*g);
    };
    RayRun::Region* before = nullptr;  // the region of the station before, met from all of it
    int k = 0;
    while (k < count) {
        const glm::vec3 origin{xy.x, xy.y, z[k]};
        RayRun::Region* g = before ? before->next : nullptr;
        Collider* collider = nullptr;
        if (whole(g) && g->Contains(origin) && ProbeHolds(r)) {
            collider = proxies_[g->members[0].proxy].collider;
            r.last = g;
        } else {
            if (!MeetProbe(r, origin, collider)) return k;
            g = r.last;
            if (!(whole(g) && g->Contains(origin))) {
                met[k++] = collider;
                before = nullptr;
                continue;
            }
            if (before) before->next = g;
        }
        const float lo = g->lo[2], hi = g->hi[2];
        do {
            met[k++] = collider;
        } while (k < count && z[k] >= lo && z[k] <= hi);
        before = g;
    }
    return k;
}

int World::HitRow(RayRun& r, const glm::vec3* origins, int count) {
    for (int k = 0; k < count; ++k) {
        // In the last answer's region, met from all of it: a hit without the cast's entry.
        const RayRun::Region* g = r.last;
        if (g && g->always && ProbeHolds(r) && g->Contains(origins[k]) && RegionStands(*g)) continue;
        if (!CastProbe<false>(r, origins[k], nullptr)) return k;
    }
    return count;
}

bool World::CastProbeWalk(RayRun& r, glm::vec3 origin, RaycastHit* hit, bool regionTried) {
    if (!r.valid) return false;
    if (!ProbeHolds(r)) {
        Sync();
        SetUpProbe(r);
    }
    if (r.general) {
        RaycastHit scratch;
        return Raycast(origin, r.direction, r.length, r.mask, hit ? *hit : scratch);
    }
    float best = r.length;
    bool found = false;
    for (uint32_t k = 0; k < r.planCount; ++k) {
        RayRun::Plan& plan = r.plans[k];
        if (!(plan.memo && ProbeShort(r, plan, origin, best, found, hit, !(regionTried && k == 0)))) ProbeInFrame(r, plan.frame, origin, best, found, hit);
        if (!hit && found) return true;
    }
    return found;
}

void World::RayInFrame(uint32_t f, glm::vec3 origin, glm::vec3 dir, uint32_t mask, float& best, bool& found, RaycastHit& hit) {
    Frame& fr = frames_[f];
    const glm::vec3 o = fr.identity ? origin : glm::vec3(fr.fromWorld * glm::vec4(origin, 1.0f));
    const glm::vec3 d = fr.identity ? dir : LocalDirection(fr, dir);
    float t0 = 0.0f, t1 = best;
    if (!ClipRay(o, d, fr.grid.bounds, t0, t1)) return;
    // Walk the ray in pieces about a cell long; a hit inside a piece is found by that
    // piece's query, so the first piece that ends beyond the best hit is the last.
    // A ray well under a cell long (|d| stays within rounding of 1) is one piece,
    // without working the piece length out.
    const bool short_ = t1 - t0 <= 0.99f * kCellSize && glm::dot(d, d) <= 1.0001f;
    float chunk = 0.0f;
    if (!short_) {
        chunk = kCellSize / std::max(glm::length(d), 1e-6f);
        chunk = std::max(chunk, (t1 - t0) / static_cast<float>(kMaxRayChunks));
    }
    const bool memoShapes = queryCaches_ && !fr.identity;
    auto take = [&](uint32_t i, float dist, glm::vec3 normal) {
        best = dist;
        found = true;
        SetHit(hit, origin, dir, dist, normal, proxies_[i].collider);
    };
    auto test = [&](uint32_t i) {
        float dist = 0.0f;
        glm::vec3 normal{0.0f};
        bool hits;
        if (memoShapes) {
            const Shape& s = QueryShape(i);
            hits = s.kind == Kind::Box ? RaycastBox(s, origin, dir, best, dist, normal) : physics_detail::Raycast(s, origin, dir, best, dist, normal);
        } else {
            hits = physics_detail::Raycast(WorldShape(proxies_[i]), origin, dir, best, dist, normal);
        }
        if (hits) take(i, dist, normal);
    };
    if (queryCaches_ && (short_ || t0 + chunk >= t1)) {
        // One piece (every short ray): the memo's list stands for the walk.
        const glm::vec3 pa = o + d * t0, pb = o + d * t1;
        const Aabb box{glm::min(pa, pb), glm::max(pa, pb)};
        if (memoShapes) {
            // A turned frame (the level): its world shapes are kept beside the list.
            uint32_t count = 0;
            const RayCandidate* const items = MemoCandidates(f, box, count);
            if (items) {
                RaysAmongCandidates(fr.grid.rays, items, count, box, mask, origin, dir, best, found, hit);
                return;
            }
        } else {
            const bool memoised = MemoQuery(f, box, [&](const RayCandidate& c) {
                if (InMask(c.layer, mask)) test(c.proxy);
            });
            if (memoised) return;
        }
    }
    if (short_) {  // walked after all: the pieces as ever
        chunk = kCellSize / std::max(glm::length(d), 1e-6f);
        chunk = std::max(chunk, (t1 - t0) / static_cast<float>(kMaxRayChunks));
    }
    const uint32_t stamp = NextStamp();
    for (float ta = t0; ta <= t1;) {
        const float tb = std::min(t1, ta + chunk);
        const glm::vec3 pa = o + d * ta, pb = o + d * tb;
        Query(f, Aabb{glm::min(pa, pb), glm::max(pa, pb)}, stamp, [&](uint32_t i) {
            const Proxy& p = proxies_[i];
            if (p.trigger || !InMask(p.layer, mask)) return;
            test(i);
        }, true);
        if (found && best <= tb) break;
        if (tb >= t1) break;
        ta = tb;
    }
}

}  // namespace engine::physics_detail

namespace engine {

RayProbe::RayProbe() = default;
RayProbe::~RayProbe() = default;
RayProbe::RayProbe(RayProbe&&) noexcept = default;
RayProbe& RayProbe::operator=(RayProbe&&) noexcept = default;

bool RayProbe::Cast(glm::vec3 origin, RaycastHit& hit) { return run_ && run_->world->CastProbe<false>(*run_, origin, &hit); }

bool RayProbe::Hits(glm::vec3 origin) { return run_ && run_->world->CastProbe<false>(*run_, origin, nullptr); }

bool RayProbe::Meets(glm::vec3 origin, Collider*& collider) { return run_ && run_->world->MeetProbe(*run_, origin, collider); }

int RayProbe::HitsAlong(const glm::vec3* origins, int count) { return run_ ? run_->world->HitRow(*run_, origins, count) : 0; }

int RayProbe::MeetsAlong(glm::vec2 xy, const float* z, int count, Collider** met) {
    return run_ ? run_->world->MeetRow(*run_, xy, z, count, met) : 0;
}

}  // namespace engine
