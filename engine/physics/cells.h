// Internal to engine/physics: the broad phase's cells, shared by the registry (a joining
// batch works out its colliders' cells once) and the grid itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/physics/geometry.h"

namespace engine::physics_detail {

inline constexpr float kCellSize = 4.0f;
inline constexpr int64_t kMaxCellsPerProxy = 64;   // bigger colliders go to the frame's short list
inline constexpr uint32_t kInitialBuckets = 1024;  // power of two

// x - x is +0 for every finite x and NaN for an infinity or a NaN, and one NaN makes the sum
// NaN: six tests without a branch (every query asks it of its box).
inline bool Finite(const Aabb& b) {
    const glm::vec3 d = (b.min - b.min) + (b.max - b.max);
    return d.x + d.y + d.z == 0.0f;
}

// Callers pass finite values only. Truncation plus a fix-up: std::floor is a library call
// on the baseline x86-64 and wasm targets, and this runs six times per moved collider.
// Written without branches (min, max, a compare): cell edges are crossed at random.
inline int CellOf(float v) {
    const float x = std::min(std::max(v * (1.0f / kCellSize), -1.0e8f), 1.0e8f);
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x < static_cast<float>(i));
}
// The cell just below v: CellOf(v) unless v lies on a cell boundary, then the one before.
inline int CellBelow(float v) {
    const float x = std::min(std::max(v * (1.0f / kCellSize), -1.0e8f), 1.0e8f);
    const int i = static_cast<int>(x);
    return i - static_cast<int>(x <= static_cast<float>(i));
}

// A collider takes the cells its bounds reach into, not one whose boundary its face only
// lies on (tiles end on cell boundaries: this halves their cells). A query therefore
// starts one cell lower when its own minimum lies on a boundary, so touching still counts.
inline void ColliderCells(const Aabb& b, glm::ivec3& lo, glm::ivec3& hi) {
    // Component by component: cells returned as whole vectors cost a stall on every call
    // (two 32-bit halves stored, one 64-bit load), and a moved collider needs six.
    for (int k = 0; k < 3; ++k) {
        lo[k] = CellOf(b.min[k]);
        hi[k] = std::max(lo[k], CellBelow(b.max[k]));
    }
}

// True only when ColliderCells(b) would give exactly lo..hi (false when unsure): each edge
// strictly inside the span its cell's CellOf or CellBelow answers for. A collider moved
// within its cells, as most moves are, is told so without working its cells out.
inline bool StaysInCells(const Aabb& b, glm::ivec3 lo, glm::ivec3 hi) {
    constexpr int kExact = 1 << 22;  // cell numbers and their edges exact in float, far from the clamp
    for (int k = 0; k < 3; ++k) {
        if (lo[k] <= -kExact || hi[k] >= kExact) return false;
        const float a = b.min[k] * (1.0f / kCellSize), z = b.max[k] * (1.0f / kCellSize);
        if (!(a >= static_cast<float>(lo[k]) && a < static_cast<float>(lo[k] + 1))) return false;
        if (!(z > static_cast<float>(hi[k]) && z <= static_cast<float>(hi[k] + 1))) return false;
    }
    return true;
}

inline int64_t CellCount(glm::ivec3 lo, glm::ivec3 hi) {
    return int64_t(hi.x - lo.x + 1) * int64_t(hi.y - lo.y + 1) * int64_t(hi.z - lo.z + 1);
}

inline void Shift(Shape& s, glm::vec3 d) {
    s.centre += d;
    s.a += d;
    s.b += d;
}

}  // namespace engine::physics_detail
