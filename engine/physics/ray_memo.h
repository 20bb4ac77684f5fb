// Internal to engine/physics: the ray memo's sizes and its cell maths, shared by the ray
// path (rays.cpp) and the proofs about regions of origins (ray_regions.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/cells.h"
#include "engine/physics/physics.h"
#include "engine/physics/world.h"

namespace engine::physics_detail {

inline constexpr uint32_t kMemoEntries = 256;  // power of two
inline constexpr uint32_t kFineEntries = 2048;  // power of two
inline constexpr std::size_t kMemoItems = 8192;  // then the memo starts afresh
inline constexpr std::size_t kFineItems = 4096;
inline constexpr uint32_t kMemoShapes = 512;  // power of two
inline constexpr int64_t kMaxMemoCells = 64;
inline constexpr int kFineShift = 1;  // 1 << kFineShift fine cells a cell along each axis
inline constexpr float kFinePerCell = static_cast<float>(1 << kFineShift);
inline constexpr float kFineLimit = 1.0e6f;  // beyond it the cell maths may clamp: the coarse list alone
inline constexpr float kFineSize = kCellSize / kFinePerCell;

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

// Lanes x, y and z of a comparison all true.
inline bool AllThree(KeyLanes m) {
#if defined(__SSE__)
    return (__builtin_ia32_movmskps((SpanLanes)m) & 7) == 7;
#else
    return (m[0] & m[1] & m[2]) != 0;
#endif
}

// An origin carried into a turned frame, as fromWorld * vec4(origin, 1) makes it (the very
// same sums), into plain floats.
[[gnu::always_inline]] inline void IntoFrame(const glm::mat4& m, glm::vec3 p, float (&o)[3]) {
    for (int i = 0; i < 3; ++i) o[i] = (m[0][i] * p.x + m[1][i] * p.y) + (m[2][i] * p.z + m[3][i]);
}

// A hit of the ray from origin along dir at dist.
[[gnu::always_inline]] inline void SetHit(RaycastHit& hit, glm::vec3 origin, glm::vec3 dir, float dist, glm::vec3 normal, Collider* collider) {
    hit.distance = dist;
    hit.point = origin + dir * dist;
    hit.normal = normal;
    hit.collider = collider;
}

// The box around a ray's stretch from t0 to t1, its ends worked out as the walk works them.
inline Aabb StretchBox(const float (&o)[3], const float (&d)[3], float t0, float t1) {
    Aabb box;
    for (int i = 0; i < 3; ++i) {
        const float a = o[i] + d[i] * t0, b = o[i] + d[i] * t1;
        box.min[i] = std::min(a, b);
        box.max[i] = std::max(a, b);
    }
    return box;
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

// A fine range's list as the memo keeps it, made when it is not kept yet (null: the range
// is too wide for the memo); its entry in fe.
inline const World::RayCandidate* World::FineList(Frame& f, glm::ivec3 flo, glm::ivec3 fhi, RayMemo::FineEntry*& fe, uint32_t& count) {
    RayMemo& m = f.grid.rays;
    fe = &m.fine[RangeHash(flo, fhi) & (kFineEntries - 1)];
    if (fe->generation != m.generation || fe->lo != flo || fe->hi != fhi) return FillFine(f, flo, fhi, *fe, count);
    count = fe->count;
    return m.fineItems.data() + fe->first;
}

inline bool World::RegionStands(const RayRun::Region& g) const {
    const Frame& fr = frames_[g.frame];
    return g.version == fr.grid.version && g.matrixVersion == fr.matrixVersion;
}

}  // namespace engine::physics_detail
