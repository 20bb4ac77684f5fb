#include "engine/physics/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include <glm/common.hpp>

#include "engine/physics/cells.h"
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

constexpr int64_t kMaxQueryCells = 2048;    // bigger queries scan every bucket
constexpr uint32_t kChunkItems = 14;
constexpr int kMaxRayChunks = 4096;

// Contacts are told in the colliders' creation order, never in handle order: handles are
// reused, so their order would hang on how many objects anything else (the interface, a
// level played before) made and freed, and a round would play differently for it.
bool PairLess(uint32_t a1, uint32_t b1, uint32_t a2, uint32_t b2) { return a1 != a2 ? a1 < a2 : b1 < b2; }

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

bool InMask(uint8_t layer, uint32_t mask) { return layer != kNoLayer && ((mask >> layer) & 1u) != 0; }

}  // namespace

// ---------------------------------------------------------------- World: broad phase

uint32_t World::Bucket(const Grid& g, int x, int y, int z) {
    // Neighbours along z (a tunnel's length) take neighbouring buckets: a row of tiles joins,
    // and a query scans, a few cache lines of heads instead of one per cell. Rows along x
    // and y land far apart, spread by odd multipliers.
    const uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u + static_cast<uint32_t>(y) * 0x85EBCA77u + static_cast<uint32_t>(z);
    return h & static_cast<uint32_t>(g.heads.size() - 1);
}

void World::BucketAdd(Grid& g, uint32_t bucket, uint32_t proxy) {
    ++g.version;
    ++g.membership;
    uint32_t head = g.heads[bucket];
    if (head == kNone || chunks_[head].count == kChunkItems) {
        const uint32_t c = TakeSlot(chunks_, freeChunks_);
        // Room to give every chunk back, taken as the grid grows: a runner crossing cells
        // then lets chunks go without the free list growing under it.
        if (freeChunks_.capacity() < chunks_.size()) freeChunks_.reserve(chunks_.size() * 2);
        chunks_[c].next = head;
        chunks_[c].count = 0;
        g.heads[bucket] = c;
        head = c;
    }
    Chunk& h = chunks_[head];
    h.items[h.count++] = proxy;
}

void World::BucketRemove(Grid& g, uint32_t bucket, uint32_t proxy) {
    ++g.version;
    ++g.membership;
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
    g.layers |= LayerBit(p.layer);
    auto grow = [&g](const Aabb& b) {
        g.bounds = g.hasBounds ? Merged(g.bounds, b) : b;
        g.hasBounds = true;
    };
    if (!Finite(p.bounds)) {  // overlaps nothing; kept only to be removed again
        p.inLarge = true;
        AddLarge(g, i);
        return;
    }
    glm::ivec3 lo, hi;
    ColliderCells(p.bounds, lo, hi);
    if (CellCount(lo, hi) > kMaxCellsPerProxy) {
        p.inLarge = true;
        AddLarge(g, i);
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

void World::AddLarge(Grid& g, uint32_t i) {
    const Proxy& p = proxies_[i];
    ++g.version;
    ++g.membership;
    g.large.push_back(i);
    g.largeBoxes.push_back({p.bounds, p.trigger});
    g.largeSolidsStale = true;
}

void World::GridRemove(uint32_t frame, uint32_t i) {
    Grid& g = frames_[frame].grid;
    Proxy& p = proxies_[i];
    if (!p.inGrid) return;
    p.inGrid = false;
    ++g.version;
    if (p.inLarge) {
        ++g.membership;
        auto it = std::find(g.large.begin(), g.large.end(), i);
        if (it != g.large.end()) {
            const std::size_t k = static_cast<std::size_t>(it - g.large.begin());
            *it = g.large.back();
            g.large.pop_back();
            g.largeSolidsStale = true;
            g.largeBoxes[k] = g.largeBoxes.back();
            g.largeBoxes.pop_back();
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
    if (--g.members == 0) {
        g.hasBounds = false;
        g.layers = 0;
    }
}

void World::GridUpdate(uint32_t i) {
    Proxy& p = proxies_[i];
    ++frames_[p.frame].grid.version;  // its bounds (or its trigger flag) changed
    if (p.inGrid && !p.inLarge && StaysInCells(p.bounds, p.cellLo, p.cellHi())) return;
    if (p.inGrid && Finite(p.bounds)) {
        glm::ivec3 lo, hi;
        ColliderCells(p.bounds, lo, hi);
        if (!p.inLarge && lo == p.cellLo && hi == p.cellHi()) return;
        if (p.inLarge && CellCount(lo, hi) > kMaxCellsPerProxy) {
            Grid& g = frames_[p.frame].grid;
            ++g.membership;  // the query memo sorted the large ones by their bounds
            g.bounds = g.hasBounds ? Merged(g.bounds, p.bounds) : p.bounds;
            g.hasBounds = true;
            const auto it = std::find(g.large.begin(), g.large.end(), i);
            if (it != g.large.end()) {
                Grid::LargeBox& lb = g.largeBoxes[static_cast<std::size_t>(it - g.large.begin())];
                if (lb.trigger != p.trigger) g.largeSolidsStale = true;
                lb = {p.bounds, p.trigger};
            }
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
    ++g.version;
    ++g.membership;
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

const std::vector<uint32_t>& World::LargeSolids(Grid& g) {
    if (g.largeSolidsStale) {
        g.largeSolids.clear();
        for (uint32_t k = 0; k < g.largeBoxes.size(); ++k) {
            if (!g.largeBoxes[k].trigger) g.largeSolids.push_back(k);
        }
        g.largeSolidsStale = false;
    }
    return g.largeSolids;
}

template <class Visit>
void World::Query(uint32_t frame, const Aabb& box, uint32_t stamp, Visit&& visit, bool solidsOnly) {
    Grid& g = frames_[frame].grid;
    if (!g.hasBounds) return;
    // Read through locals: the visit writes memory the compiler cannot tell from the lists'.
    const Grid::LargeBox* const boxes = g.largeBoxes.data();
    const uint32_t* const large = g.large.data();
    auto visitLarge = [&](std::size_t k) {
        const Grid::LargeBox& lb = boxes[k];
        if (!Overlaps(lb.bounds, box)) return;
        const uint32_t i = large[k];
        Proxy& p = proxies_[i];
        assert(lb.bounds.min == p.bounds.min && lb.bounds.max == p.bounds.max && lb.trigger == p.trigger);
        if (p.stamp == stamp || !p.live) return;
        p.stamp = stamp;
        visit(i);
    };
    if (solidsOnly) {
        const std::vector<uint32_t>& largeSolids = LargeSolids(g);
        const uint32_t* const solids = largeSolids.data();
        const std::size_t count = largeSolids.size();
        for (std::size_t j = 0; j < count; ++j) visitLarge(solids[j]);
    } else {
        const std::size_t count = g.large.size();
        for (std::size_t k = 0; k < count; ++k) visitLarge(k);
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

namespace {

constexpr uint32_t kMemoEntries = 256;       // power of two
constexpr uint32_t kFineEntries = 2048;      // power of two
constexpr std::size_t kMemoItems = 8192;     // then the memo starts afresh
constexpr std::size_t kFineItems = 4096;
constexpr uint32_t kMemoShapes = 512;        // power of two
constexpr int64_t kMaxMemoCells = 64;
constexpr int kFineShift = 1;                // 1 << kFineShift fine cells a cell along each axis
constexpr float kFinePerCell = static_cast<float>(1 << kFineShift);
constexpr float kFineLimit = 1.0e6f;         // beyond it the cell maths may clamp: the coarse list alone

// As CellOf and CellBelow, in cells of kCellSize / kFinePerCell, worked from the very value
// those scale v to (v / kCellSize, then times a power of two, exact): a grid cell is then
// exactly the fine cells whose index >> kFineShift is its index.
inline int FineOf(float v) {
    const float x = v * (1.0f / kCellSize) * kFinePerCell;
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x < static_cast<float>(i));
}
inline int FineBelow(float v) {
    const float x = v * (1.0f / kCellSize) * kFinePerCell;
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x <= static_cast<float>(i));
}

inline uint32_t RangeHash(glm::ivec3 lo, glm::ivec3 hi) {
    const uint32_t h = static_cast<uint32_t>(lo.x) * 0x9E3779B1u + static_cast<uint32_t>(lo.y) * 0x85EBCA77u +
                       static_cast<uint32_t>(lo.z) * 0xC2B2AE3Du + static_cast<uint32_t>(hi.x - lo.x) * 0x27D4EB2Fu +
                       static_cast<uint32_t>(hi.y - lo.y) * 0x165667B1u + static_cast<uint32_t>(hi.z - lo.z);
    return h ^ (h >> 16);
}

}  // namespace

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
    for (uint32_t k : LargeSolids(g)) {
        const uint32_t i = g.large[k];
        if (proxies_[i].live) add(i);
    }
    const uint32_t stamp = NextStamp();
    for (int x = lo.x; x <= hi.x; ++x) {
        for (int y = lo.y; y <= hi.y; ++y) {
            for (int z = lo.z; z <= hi.z; ++z) {
                for (uint32_t c = g.heads[Bucket(g, x, y, z)]; c != kNone; c = chunks_[c].next) {
                    const Chunk& ch = chunks_[c];
                    for (uint32_t k = 0; k < ch.count; ++k) {
                        const uint32_t i = ch.items[k];
                        Proxy& p = proxies_[i];
                        if (p.stamp == stamp || !p.live || p.trigger) continue;
                        p.stamp = stamp;
                        add(i);
                    }
                }
            }
        }
    }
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

const World::RayCandidate* World::FillFine(Frame& f, glm::ivec3 flo, glm::ivec3 fhi, RayMemo::Entry& fe, uint32_t& count) {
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
    // Every candidate that meets the box meets its clipped part (a grid's bounds hold all
    // its finite members), and so the fine cells around it; the unbounded ones stay in.
    // Widened by a hair: v / kCellSize may round to zero for the tiniest v.
    constexpr float kFineSize = kCellSize / kFinePerCell, kHair = 1e-30f;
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
    if (m.gridVersion != g.version || m.matrixVersion != f.matrixVersion || m.entries.empty()) ResetRayMemo(f);
    // The cells exactly as Query finds them.
    const Aabb clipped{glm::max(box.min, g.bounds.min), glm::min(box.max, g.bounds.max)};
    if (!m.fineCells) return CoarseCandidates(f, clipped, count);
    // The grid's bounds are finite here, so a clipped side is infinite only where it is also
    // empty: one test per axis finds both (and a NaN).
    if (!(clipped.min.x <= clipped.max.x) || !(clipped.min.y <= clipped.max.y) || !(clipped.min.z <= clipped.max.z)) return nullptr;
    const glm::ivec3 flo{FineBelow(clipped.min.x), FineBelow(clipped.min.y), FineBelow(clipped.min.z)};
    const glm::ivec3 fhi{FineOf(clipped.max.x), FineOf(clipped.max.y), FineOf(clipped.max.z)};
    RayMemo::Entry& fe = m.fine[RangeHash(flo, fhi) & (kFineEntries - 1)];
    if (fe.generation != m.generation || fe.lo != flo || fe.hi != fhi) return FillFine(f, flo, fhi, fe, count);
    count = fe.count;
    return m.fineItems.data() + fe.first;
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

inline const Shape& World::MemoShape(RayMemo& m, uint32_t i) {
    RayMemo::WorldShapeSlot& slot = m.shapes[i & (kMemoShapes - 1)];
    if (slot.proxy != i || slot.generation != m.generation) {
        slot.proxy = i;
        slot.generation = m.generation;
        slot.shape = WorldShape(proxies_[i]);
    }
    return slot.shape;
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
    // very same arithmetic (the origin as fromWorld * vec4(origin, 1) makes it, the clip as
    // ClipRay does it), written out so that nothing is done twice.
    Frame& fr = frames_[f];
    const glm::mat4& m = fr.fromWorld;
    float o[3], d[3];
    {
        const glm::vec3 ld = LocalDirection(fr, dir);
        if (!fr.grid.rays.localDirNearUnit) return false;
        for (int i = 0; i < 3; ++i) {
            o[i] = (m[0][i] * origin.x + m[1][i] * origin.y) + (m[2][i] * origin.z + m[3][i]);
            d[i] = ld[i];
        }
    }
    const Aabb& bounds = fr.grid.bounds;
    float t0 = 0.0f, t1 = best;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < bounds.min[i] || o[i] > bounds.max[i]) return true;  // misses the frame
            continue;
        }
        float ta = (bounds.min[i] - o[i]) / d[i];
        float tb = (bounds.max[i] - o[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return true;
    }
    if (!(t1 - t0 <= 0.99f * kCellSize)) return false;
    Aabb box;
    for (int i = 0; i < 3; ++i) {
        const float a = o[i] + d[i] * t0, b = o[i] + d[i] * t1;
        box.min[i] = std::min(a, b);
        box.max[i] = std::max(a, b);
    }
    uint32_t count = 0;
    const RayCandidate* const items = MemoCandidates(f, box, count);
    if (!items) return false;
    RayMemo& memo = fr.grid.rays;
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
        hit.distance = dist;
        hit.point = origin + dir * dist;
        hit.normal = normal;
        hit.collider = proxies_[c.proxy].collider;
    }
    return true;
}

template <class Visit>
void World::QueryWorld(const Aabb& worldBox, Visit&& visit, bool solidsOnly, uint32_t asker) {
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        const Frame& fr = frames_[f];
        if (!fr.live || !fr.active) continue;
        if (asker != kNone && fr.grid.members == 1 && proxies_[asker].inGrid && proxies_[asker].frame == f) continue;  // only itself there
        const Aabb box = fr.identity ? worldBox : TransformedBounds(worldBox, fr.fromWorld);
        if (asker != kNone && queryCaches_) {
            MemoisedQuery(asker, f, box, visit, solidsOnly);
        } else {
            Query(f, box, NextStamp(), visit, solidsOnly);
        }
    }
}

template <class Visit>
void World::MemoisedQuery(uint32_t asker, uint32_t frame, const Aabb& box, Visit&& visit, bool solidsOnly) {
    constexpr int kMaxMemoCell = 1 << 20;  // cell edges exact in float, far inside CellOf's clamp
    Grid& g = frames_[frame].grid;
    if (!g.hasBounds) return;
    // The cells exactly as Query finds them; anything unusual is left to Query.
    const Aabb clipped{glm::max(box.min, g.bounds.min), glm::min(box.max, g.bounds.max)};
    if (clipped.min.x > clipped.max.x || clipped.min.y > clipped.max.y || clipped.min.z > clipped.max.z || !Finite(clipped)) {
        Query(frame, box, NextStamp(), visit, solidsOnly);
        return;
    }
    QueryMemo* m = nullptr;
    for (QueryMemo& e : queryMemos_) {
        if (e.asker == asker && e.frame == frame && e.solidsOnly == solidsOnly) {
            m = &e;
            break;
        }
    }
    // A box still within the memo's cells (each edge strictly inside the span its cell
    // answers for, as CellBelow and CellOf count) is told so without working its cells out:
    // the asker's box moves a little each frame.
    auto inMemoCells = [&clipped](const QueryMemo& e) {
        for (int k = 0; k < 3; ++k) {
            const float a = clipped.min[k] * (1.0f / kCellSize), z = clipped.max[k] * (1.0f / kCellSize);
            if (!(a > static_cast<float>(e.lo[k]) && a <= static_cast<float>(e.lo[k] + 1))) return false;
            if (!(z >= static_cast<float>(e.hi[k]) && z < static_cast<float>(e.hi[k] + 1))) return false;
        }
        return true;
    };
    glm::ivec3 lo, hi;
    bool current = m && m->filled && m->membership == g.membership && inMemoCells(*m);  // filled only in range
    bool inRange = true;
    if (current) {
        lo = m->lo;
        hi = m->hi;
    } else {
        for (int k = 0; k < 3; ++k) {
            lo[k] = CellBelow(clipped.min[k]);
            hi[k] = CellOf(clipped.max[k]);
        }
        inRange = CellCount(lo, hi) <= kMaxQueryCells && lo.x > -kMaxMemoCell && lo.y > -kMaxMemoCell && lo.z > -kMaxMemoCell &&
                  hi.x < kMaxMemoCell && hi.y < kMaxMemoCell && hi.z < kMaxMemoCell;
        if (!m) {
            m = &queryMemos_[nextQueryMemo_];
            nextQueryMemo_ = (nextQueryMemo_ + 1) % kQueryMemos;
            *m = QueryMemo{asker, frame, solidsOnly, false, g.membership - 1, lo, hi, std::move(m->items)};
        }
        current = m->filled && m->membership == g.membership && m->lo == lo && m->hi == hi;
    }
    if (!current) {
        // Filled only when what the grid holds stood still since the asker's last look.
        if (!inRange || m->membership != g.membership) {
            m->filled = false;
            m->membership = g.membership;
            Query(frame, box, NextStamp(), visit, solidsOnly);
            return;
        }
        m->filled = false;
        m->lo = lo;
        m->hi = hi;
        m->items.clear();
        // A large collider with finite bounds lies inside the grid's bounds, so it meets the
        // box only where the box meets those bounds: inside these cells. Others are tested
        // every time, as Query does.
        const Aabb cells{glm::vec3(lo) * kCellSize, glm::vec3(hi + 1) * kCellSize};
        bool fits = true;
        auto add = [&](uint32_t i) {
            if (m->items.size() == kQueryMemoItems) {
                fits = false;
                return;
            }
            m->items.push_back(i);
        };
        auto addLarge = [&](std::size_t k) {
            const Grid::LargeBox& lb = g.largeBoxes[k];
            if (Finite(lb.bounds) && !Overlaps(lb.bounds, cells)) return;
            add(g.large[k]);
        };
        if (solidsOnly) {
            for (uint32_t k : LargeSolids(g)) addLarge(k);
        } else {
            for (std::size_t k = 0; k < g.large.size(); ++k) addLarge(k);
        }
        const uint32_t stamp = NextStamp();
        for (int x = lo.x; x <= hi.x; ++x) {
            for (int y = lo.y; y <= hi.y; ++y) {
                for (int z = lo.z; z <= hi.z; ++z) {
                    for (uint32_t c = g.heads[Bucket(g, x, y, z)]; c != kNone; c = chunks_[c].next) {
                        const Chunk& ch = chunks_[c];
                        for (uint32_t k = 0; k < ch.count; ++k) {
                            Proxy& p = proxies_[ch.items[k]];
                            if (p.stamp == stamp) continue;
                            p.stamp = stamp;
                            add(ch.items[k]);
                        }
                    }
                }
            }
        }
        if (!fits) {
            Query(frame, box, NextStamp(), visit, solidsOnly);
            return;
        }
        m->filled = true;
    }
    // Liveness and bounds are read now, as Query reads them: a collider that left or moved
    // within its cells changes neither the list nor its order.
    const uint32_t* const items = m->items.data();
    const std::size_t count = m->items.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Proxy& p = proxies_[items[k]];
        if (p.live && Overlaps(p.bounds, box)) visit(items[k]);
    }
}

const Shape& World::QueryShape(uint32_t i) {
    ShapeMemo& m = shapeMemo_[i % kShapeMemo];
    const Proxy& p = proxies_[i];
    const Frame& f = frames_[p.frame];
    if (m.proxy != i || m.frame != p.frame || m.gridVersion != f.grid.version || m.matrixVersion != f.matrixVersion) {
        m.proxy = i;
        m.frame = p.frame;
        m.gridVersion = f.grid.version;
        m.matrixVersion = f.matrixVersion;
        m.shape = WorldShape(p);
    }
    return m.shape;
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
        hit.distance = dist;
        hit.point = origin + dir * dist;
        hit.normal = normal;
        hit.collider = proxies_[i].collider;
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
                RayMemo& m = fr.grid.rays;
                for (uint32_t k = 0; k < count; ++k) {
                    const RayCandidate& c = items[k];
                    if (!Overlaps(c.bounds, box) || !InMask(c.layer, mask)) continue;
                    const Shape& s = MemoShape(m, c.proxy);
                    float dist = 0.0f;
                    glm::vec3 normal{0.0f};
                    const bool hits = s.kind == Kind::Box ? RaycastBox(s, origin, dir, best, dist, normal)
                                                          : physics_detail::Raycast(s, origin, dir, best, dist, normal);
                    if (hits) take(c.proxy, dist, normal);
                }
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
        SolidCandidate s;
        s.shape = queryCaches_ ? ShapeInWorld(i) : WorldShape(p);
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
            // One whose class ignores the call is passed over: the checks below only guard a call.
            if (!PhysicsDispatch::Hears(*object.components()[k], pair.enter)) continue;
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
