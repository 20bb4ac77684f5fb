// How a box query walks a frame's grid, and the memo a steady asker's queries keep. They are
// templates so each caller's visit is inlined; the broad phase, the rays and the step use them.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/physics/cells.h"
#include "engine/physics/world.h"

namespace engine::physics_detail {

inline constexpr int64_t kMaxQueryCells = 2048;  // bigger queries scan every bucket

inline bool InMask(uint8_t layer, uint32_t mask) { return layer != kNoLayer && ((mask >> layer) & 1u) != 0; }

// TransformedBounds(box, m) for an m whose turn and scale are exactly none and whose shift
// is `shift`, with the same sums (the products by 1 and 0 left out, which change nothing
// but the sign of a zero) for a finite box: the runner's box carried into a level at rest.
inline Aabb ShiftedBounds(const Aabb& box, glm::vec3 shift) {
    const glm::vec3 c = (box.min + box.max) * 0.5f;
    const glm::vec3 e = (box.max - box.min) * 0.5f;
    const glm::vec3 nc = c + shift;
    return {nc - e, nc + e};
}

template <class Visit>
void World::ForEachInBucket(uint32_t head, Visit&& visit) const {
    for (uint32_t c = head; c != kNone; c = chunks_[c].next) {
        const Chunk& ch = chunks_[c];
        for (uint32_t k = 0; k < ch.count; ++k) visit(ch.items[k]);
    }
}

template <class Visit>
void World::ForEachInCells(const Grid& g, glm::ivec3 lo, glm::ivec3 hi, Visit&& visit) const {
    for (int x = lo.x; x <= hi.x; ++x) {
        for (int y = lo.y; y <= hi.y; ++y) {
            for (int z = lo.z; z <= hi.z; ++z) ForEachInBucket(g.heads[Bucket(g, x, y, z)], visit);
        }
    }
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
    auto entry = [&](uint32_t i) {
        Proxy& p = proxies_[i];
        // Stamped only once visited: a ray walked in pieces shares one stamp, and a collider
        // rejected by an earlier piece may still lie in a later one.
        if (p.stamp == stamp || !p.live || !Overlaps(p.bounds, box)) return;
        p.stamp = stamp;
        visit(i);
    };
    if (CellCount(lo, hi) > kMaxQueryCells) {
        for (uint32_t head : g.heads) ForEachInBucket(head, entry);
        return;
    }
    ForEachInCells(g, lo, hi, entry);
}

template <class Visit>
void World::QueryWorld(const Aabb& worldBox, Visit&& visit, bool solidsOnly, uint32_t asker) {
    for (uint32_t f = 0; f < frames_.size(); ++f) {
        const Frame& fr = frames_[f];
        if (!fr.live || !fr.active) continue;
        if (asker != kNone && fr.grid.members == 1 && proxies_[asker].inGrid && proxies_[asker].frame == f) continue;  // only itself there
        const Aabb box = fr.identity             ? worldBox
                         : fr.shiftFromWorld && Finite(worldBox) ? ShiftedBounds(worldBox, glm::vec3(fr.fromWorld[3]))
                                                                 : TransformedBounds(worldBox, fr.fromWorld);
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
            if (!(a > e.loEdge[k] && a <= e.loNext[k])) return false;
            if (!(z >= e.hiEdge[k] && z < e.hiNext[k])) return false;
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
        m->loEdge = glm::vec3(lo);
        m->loNext = glm::vec3(lo + 1);
        m->hiEdge = glm::vec3(hi);
        m->hiNext = glm::vec3(hi + 1);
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
        ForEachInCells(g, lo, hi, [&](uint32_t i) {
            Proxy& p = proxies_[i];
            if (p.stamp == stamp) return;
            p.stamp = stamp;
            add(i);
        });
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

}  // namespace engine::physics_detail
