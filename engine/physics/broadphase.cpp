#include "engine/physics/world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include <glm/common.hpp>

#include "engine/physics/cells.h"

namespace engine::physics_detail {
namespace {

constexpr uint32_t kChunkItems = 14;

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
    g.Stamp(bucket);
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
    g.Stamp(bucket);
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

void World::StampBox(Grid& g, const Aabb& box) {
    // A large collider's cells, unless there are too many to be worth it.
    constexpr int64_t kMostStamped = 1024;
    if (!Finite(box)) {
        g.StampEverywhere();
        return;
    }
    glm::ivec3 lo, hi;
    ColliderCells(box, lo, hi);
    if (CellCount(lo, hi) > kMostStamped) {
        g.StampEverywhere();
        return;
    }
    StampCells(g, lo, hi);
}

void World::StampCells(Grid& g, glm::ivec3 lo, glm::ivec3 hi) {
    // Bucket's hash, a row along z at a time: neighbours along z take neighbouring buckets.
    const uint32_t mask = static_cast<uint32_t>(g.heads.size() - 1);
    uint32_t* const stamps = g.stamps.data();
    for (int x = lo.x; x <= hi.x; ++x) {
        for (int y = lo.y; y <= hi.y; ++y) {
            const uint32_t row = static_cast<uint32_t>(x) * 0x9E3779B1u + static_cast<uint32_t>(y) * 0x85EBCA77u;
            for (int z = lo.z; z <= hi.z; ++z) stamps[(row + static_cast<uint32_t>(z)) & mask] = g.version;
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
    if (!p.trigger) StampBox(g, p.bounds);  // (rays pass triggers by)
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
        if (!p.trigger) StampBox(g, p.bounds);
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
    Grid& grid = frames_[p.frame].grid;
    ++grid.version;  // its bounds (or its trigger flag) changed
    // A large one's place in the large list, looked for once: its box there still holds the
    // bounds it had, and is brought up to date below.
    Grid::LargeBox* largeBox = nullptr;
    if (p.inGrid && p.inLarge) {
        const auto it = std::find(grid.large.begin(), grid.large.end(), i);
        if (it != grid.large.end()) largeBox = &grid.largeBoxes[static_cast<std::size_t>(it - grid.large.begin())];
    }
    if (!p.inGrid) {
        grid.StampEverywhere();  // (not in the grid: nothing to find it by)
    } else if (p.inLarge) {
        // Where it was and where it is; rays pass triggers by (a flag that flips stamps as it does).
        if (!p.trigger) {
            if (largeBox) StampBox(grid, largeBox->bounds);
            else grid.StampEverywhere();
            StampBox(grid, p.bounds);
        }
    } else if (p.cellHi().z - p.cellLo.z < static_cast<int>(Grid::kRows)) {
        // Its rows, where it was; if it leaves its cells, those it moves into are stamped as it does.
        for (int z = p.cellLo.z; z <= p.cellHi().z; ++z) grid.rows[static_cast<uint32_t>(z) & (Grid::kRows - 1)] = grid.version;
    } else {
        grid.StampEverywhere();
    }
    if (p.inGrid && !p.inLarge && StaysInCells(p.bounds, p.cellLo, p.cellHi())) return;
    if (p.inGrid && Finite(p.bounds)) {
        glm::ivec3 lo, hi;
        ColliderCells(p.bounds, lo, hi);
        if (!p.inLarge && lo == p.cellLo && hi == p.cellHi()) return;
        if (p.inLarge && CellCount(lo, hi) > kMaxCellsPerProxy) {
            ++grid.membership;  // the query memo sorted the large ones by their bounds
            grid.bounds = grid.hasBounds ? Merged(grid.bounds, p.bounds) : p.bounds;
            grid.hasBounds = true;
            if (largeBox) {
                if (largeBox->trigger != p.trigger) grid.largeSolidsStale = true;
                *largeBox = {p.bounds, p.trigger};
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
    g.stamps.assign(buckets, g.version);
    g.StampEverywhere();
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
        m.boundsKnown = false;
    }
    return m.shape;
}

const World::ShapeMemo& World::QueryShapeAndBounds(uint32_t i) {
    QueryShape(i);
    ShapeMemo& m = shapeMemo_[i % kShapeMemo];
    if (!m.boundsKnown) {
        m.bounds = BoundsOf(m.shape);
        m.boundsKnown = true;
    }
    return m;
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

}  // namespace engine::physics_detail
