// Internal to engine/physics: shapes in one space and the exact tests between them.
// A sphere is a capsule whose segment has zero length.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine::physics_detail {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

inline bool Overlaps(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y && a.min.z <= b.max.z &&
           a.max.z >= b.min.z;
}
Aabb Expanded(const Aabb& box, float margin);
Aabb Merged(const Aabb& a, const Aabb& b);
// The box that holds `box` after an affine transform.
Aabb TransformedBounds(const Aabb& box, const glm::mat4& m);

enum class Kind : uint8_t { Box, Capsule };

struct Shape {
    Kind kind = Kind::Box;
    // Box: centre, unit axes and half extents along them.
    glm::vec3 centre{0.0f};
    glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 half{0.5f};
    // Capsule: the core segment and the radius around it.
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float radius = 0.0f;
};

// A shape as each collider keeps it, its kind kept beside it: a capsule's points and radius
// take the room of a box's centre, axes and half extents (60 bytes instead of 92).
struct PackedShape {
    glm::vec3 v[5] = {};  // box: centre, axes, half; capsule: a, b, (radius, 0, 0)
};
inline PackedShape Pack(const Shape& s) {
    if (s.kind == Kind::Capsule) return {{s.a, s.b, glm::vec3(s.radius, 0.0f, 0.0f), {}, {}}};
    return {{s.centre, s.axis[0], s.axis[1], s.axis[2], s.half}};
}
inline Shape Unpack(const PackedShape& p, Kind kind) {
    Shape s;
    s.kind = kind;
    if (kind == Kind::Capsule) {
        s.a = p.v[0];
        s.b = p.v[1];
        s.radius = p.v[2].x;
    } else {
        s.centre = p.v[0];
        s.axis[0] = p.v[1];
        s.axis[1] = p.v[2];
        s.axis[2] = p.v[3];
        s.half = p.v[4];
    }
    return s;
}
inline void Shift(PackedShape& p, Kind kind, glm::vec3 d) {
    p.v[0] += d;
    if (kind == Kind::Capsule) p.v[1] += d;
}
// The usual box, whose pose turns and scales per axis (its columns already orthogonal: the
// box's axes are the columns made unit), straight into its packed form and its bounds;
// false for a sheared pose. Inline: a level makes tens of thousands of boxes in one pass,
// and a whole Shape handed between translation units goes through memory in pieces that
// are read back whole (a stall per box).
inline bool PackSquareBox(glm::vec3 centre, glm::vec3 size, const glm::mat4& pose, PackedShape& out, Aabb& bounds) {
    constexpr float kTiny = 1e-12f, kSquare = 1e-6f;
    const glm::vec3 c0(pose[0]), c1(pose[1]), c2(pose[2]);
    const float l0 = glm::length(c0), l1 = glm::length(c1), l2 = glm::length(c2);
    if (!(l0 > kTiny && l1 > kTiny && l2 > kTiny)) return false;
    const glm::vec3 u0 = c0 / l0, u1 = c1 / l1, u2 = c2 / l2;
    if (!(std::fabs(glm::dot(u0, u1)) < kSquare && std::fabs(glm::dot(u0, u2)) < kSquare && std::fabs(glm::dot(u1, u2)) < kSquare)) {
        return false;
    }
    const glm::vec3 c = glm::vec3(pose * glm::vec4(centre, 1.0f));
    const glm::vec3 half = glm::abs(size) * 0.5f * glm::vec3(l0, l1, l2);
    out.v[0] = c;
    out.v[1] = u0;
    out.v[2] = u1;
    out.v[3] = u2;
    out.v[4] = half;
    const glm::vec3 e = glm::abs(u0) * half.x + glm::abs(u1) * half.y + glm::abs(u2) * half.z;
    bounds = {c - e, c + e};
    return true;
}

Shape MakeBox(glm::vec3 centre, glm::vec3 size, const glm::mat4& pose);
Shape MakeSphere(glm::vec3 centre, float radius, const glm::mat4& pose);
// Along the pose's local y; the radius scales with the larger of the x and z scales, the
// height with the y scale.
Shape MakeCapsule(glm::vec3 centre, float radius, float height, const glm::mat4& pose);
// Always upright in the world (the character mover's capsule).
Shape MakeUprightCapsule(glm::vec3 worldCentre, float radius, float height);

// The shape after an affine transform (shear is ignored: box axes are re-orthogonalised).
Shape Transformed(const Shape& s, const glm::mat4& m);
Aabb BoundsOf(const Shape& s);

// A ray (unit direction) against a shape. A ray that starts inside the shape does not hit it.
bool Raycast(const Shape& s, glm::vec3 origin, glm::vec3 dir, float maxDistance, float& distance, glm::vec3& normal);
// A box as a ray of a given direction sees it: along each of its axes the direction is
// either flat (within a hair of none) or has this inverse. A run of rays in one direction
// works it out once per box; RaycastBox works it out for its one ray.
struct BoxSlabs {
    glm::vec3 centre{0.0f};
    glm::vec3 axis[3];
    glm::vec3 half{0.0f};
    float inv[3] = {0.0f, 0.0f, 0.0f};
    bool flat[3] = {false, false, false};
};
inline void SlabsFor(const Shape& s, glm::vec3 d, BoxSlabs& b) {
    constexpr float kTiny = 1e-12f;
    for (int i = 0; i < 3; ++i) {
        const float ld = glm::dot(d, s.axis[i]);
        b.flat[i] = std::fabs(ld) < kTiny;
        b.inv[i] = b.flat[i] ? 0.0f : 1.0f / ld;
        b.axis[i] = s.axis[i];
    }
    b.centre = s.centre;
    b.half = s.half;
}
// Where a ray from rel (the origin less the box's centre) enters (t1) and leaves (t2) the
// slab of a box axis that is not flat, and the sign of that axis's face it enters by.
[[gnu::always_inline]] inline void SlabCrossing(const BoxSlabs& b, int i, glm::vec3 rel, float& t1, float& t2, float& sign) {
    const float lo = glm::dot(rel, b.axis[i]);
    t1 = (-b.half[i] - lo) * b.inv[i];
    t2 = (b.half[i] - lo) * b.inv[i];
    sign = -1.0f;
    if (t1 > t2) {
        std::swap(t1, t2);
        sign = 1.0f;
    }
}
// The ray from o against the box whose slabs b holds for the ray's direction.
[[gnu::always_inline]] inline bool RaycastSlabs(const BoxSlabs& b, glm::vec3 o, float maxDistance, float& distance, glm::vec3& normal) {
    const glm::vec3 rel = o - b.centre;
    float tmin = -INFINITY, tmax = INFINITY;
    int entryAxis = -1;
    float entrySign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        if (b.flat[i]) {
            if (std::fabs(glm::dot(rel, b.axis[i])) > b.half[i]) return false;
            continue;
        }
        float t1, t2, sign;
        SlabCrossing(b, i, rel, t1, t2, sign);
        if (t1 > tmin) {
            tmin = t1;
            entryAxis = i;
            entrySign = sign;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (entryAxis < 0 || tmin < 0.0f || tmin > maxDistance) return false;  // inside, behind or too far
    distance = tmin;
    normal = b.axis[entryAxis] * entrySign;
    return true;
}
// Raycast for a box, inline: nearly every ray of a frame ends in one of the level's tiles.
inline bool RaycastBox(const Shape& s, glm::vec3 o, glm::vec3 d, float maxDistance, float& distance, glm::vec3& normal) {
    BoxSlabs b;
    SlabsFor(s, d, b);
    return RaycastSlabs(b, o, maxDistance, distance, normal);
}

bool Overlap(const Shape& x, const Shape& y);

// A capsule (segment a-b, radius r) against a solid shape: when the capsule's core is
// closer than r, the direction to push the capsule out and the distance that brings the
// core to exactly r.
bool Penetration(glm::vec3 a, glm::vec3 b, float r, const Shape& other, glm::vec3& normal, float& depth);

// Squared distance between the segment a + t*d (t in [0, 1]) and the box [-h, h], with
// the segment parameter of a closest point.
float SegmentBoxDistanceSquared(glm::vec3 a, glm::vec3 d, glm::vec3 h, float& t);

}  // namespace engine::physics_detail
