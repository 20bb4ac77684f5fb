/*
 * Works out bounds, transforms, ray hits, overlaps and push-out vectors for two kinds of shape: a
 * box with a centre, three axes and half sizes, and a capsule, which is a segment with a radius. A
 * sphere is a capsule whose two ends coincide. Box against capsule becomes the squared distance
 * from a segment to an axis-aligned box: ToBox takes the ends into the box's frame,
 * SegmentBoxDistanceSquared finds the nearest point, and FromBoxDir turns a direction back. The
 * box tests rely on axes that are of unit length and perpendicular. Nothing is kept between calls.
 */
#include "engine/physics/geometry.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace engine::physics_detail {
namespace {

// Compared with squared lengths in some places, where it stands for a length of 1e-6, and with
// plain lengths in others.
constexpr float kTiny = 1e-12f;

glm::vec3 Point(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }
// The w of 0 leaves the matrix's translation out, where Point's w of 1 takes it in.
glm::vec3 Vector(const glm::mat4& m, glm::vec3 v) { return glm::vec3(m * glm::vec4(v, 0.0f)); }
// The longest column, so a round shape under an uneven scale grows by the largest factor: scales
// of 1, 2 and 3 give 3.
float MaxScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

glm::vec3 ClosestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 < kTiny) return a;
    // The projection of p, 0 at a and 1 at b. For a at 0, b at 4 and p at 5 along one axis, 20 /
    // 16 = 1.25 is clamped to 1, which gives b.
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Closest points of two segments (p1-q1, p2-q2); returns the squared distance.
float SegmentSegment(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2, glm::vec3& c1, glm::vec3& c2) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    // Either segment may be a single point, as a sphere's core is. These branches keep its
    // near-zero squared length out of the divisions.
    if (a <= kTiny && e <= kTiny) {
        s = t = 0.0f;
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // The nearest point of the two infinite lines, clamped to the first segment. For
            // parallel lines denom is about 0 and no single s is best, so s starts at 0 and t
            // follows from it.
            s = denom > kTiny ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // A t outside 0..1 is pinned to that end of the second segment, and s is solved again
            // for it as (b * t - c) / a: -c / a at t = 0, (b - c) / a at t = 1.
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
    const glm::vec3 d = c1 - c2;
    return glm::dot(d, d);
}

// Dotting with the axes undoes the box's rotation only because they are perpendicular unit
// vectors. FromBoxDir is the way back for directions, so it does not add the centre.
glm::vec3 ToBox(const Shape& box, glm::vec3 p) {
    const glm::vec3 rel = p - box.centre;
    return {glm::dot(rel, box.axis[0]), glm::dot(rel, box.axis[1]), glm::dot(rel, box.axis[2])};
}
glm::vec3 FromBoxDir(const Shape& box, glm::vec3 v) { return box.axis[0] * v.x + box.axis[1] * v.y + box.axis[2] * v.z; }

bool BoxBox(const Shape& A, const Shape& B) {
    // Separating axes: the 3 + 3 face normals and their 9 cross products.
    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(A.axis[i], B.axis[j]);
            // The small addition is for nearly parallel edges: their cross product is close to
            // zero, and rounding alone could then seem to separate the boxes.
            AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    }
    const glm::vec3 d = B.centre - A.centre;
    const float t[3] = {glm::dot(d, A.axis[0]), glm::dot(d, A.axis[1]), glm::dot(d, A.axis[2])};
    const glm::vec3& a = A.half;
    const glm::vec3& b = B.half;
    for (int i = 0; i < 3; ++i) {
        const float ra = a[i];
        const float rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
        // Strictly greater, so touching boxes overlap: half sizes of 1 with centres 2 apart are
        // not separated.
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j];
        const float rb = b[j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
            const float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
            // The cross product of A's axis i and B's axis j has no component along axis i, so in
            // A's frame only two terms of the distance remain.
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

// Both points come back in the box's frame, not the world's; Penetration turns their difference
// back with FromBoxDir. The result is 0 when the segment enters the box.
float SegmentBox(const Shape& box, glm::vec3 a, glm::vec3 b, glm::vec3& segPoint, glm::vec3& boxPoint) {
    const glm::vec3 la = ToBox(box, a);
    const glm::vec3 ld = ToBox(box, b) - la;
    float t = 0.0f;
    const float d2 = SegmentBoxDistanceSquared(la, ld, box.half, t);
    const glm::vec3 p = la + ld * t;
    segPoint = p;
    boxPoint = glm::clamp(p, -box.half, box.half);
    return d2;
}

// d must have unit length, as the quadratic leaves out its leading factor. t is the nearer
// crossing and is negative when that lies behind the origin, so callers check its sign.
bool SphereRay(glm::vec3 centre, float r, glm::vec3 o, glm::vec3 d, float& t) {
    const glm::vec3 oc = o - centre;
    const float b = glm::dot(d, oc);
    const float c = glm::dot(oc, oc) - r * r;
    const float h = b * b - c;
    if (h < 0.0f) return false;
    t = -b - std::sqrt(h);
    return true;
}

}  // namespace

Aabb BoundsOf(const Shape& s) {
    if (s.kind == Kind::Capsule) {
        const glm::vec3 r(s.radius);
        return {glm::min(s.a, s.b) - r, glm::max(s.a, s.b) + r};
    }
    glm::vec3 e{0.0f};
    // Each axis adds its reach in absolute value: a box with half sizes of 1, turned 45 degrees
    // about z, reaches 0.707 + 0.707 = 1.414 along x.
    for (int i = 0; i < 3; ++i) e += glm::abs(s.axis[i]) * s.half[i];
    return {s.centre - e, s.centre + e};
}

Aabb Expanded(const Aabb& box, float margin) { return {box.min - glm::vec3(margin), box.max + glm::vec3(margin)}; }
Aabb Merged(const Aabb& a, const Aabb& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

Aabb TransformedBounds(const Aabb& box, const glm::mat4& m) {
    const glm::vec3 c = (box.min + box.max) * 0.5f;
    const glm::vec3 e = (box.max - box.min) * 0.5f;
    const glm::vec3 nc = Point(m, c);
    glm::vec3 ne{0.0f};
    for (int i = 0; i < 3; ++i) {
        // m[i] is a column, so this adds up how far each input axis reaches along output axis j. A
        // quarter turn about z takes half sizes (1, 2, 3) to (2, 1, 3).
        for (int j = 0; j < 3; ++j) ne[j] += std::fabs(m[i][j]) * e[i];
    }
    return {nc - ne, nc + ne};
}

Shape MakeBox(glm::vec3 centre, glm::vec3 size, const glm::mat4& pose) {
    PackedShape packed;
    Aabb bounds;
    if (PackSquareBox(centre, size, pose, packed, bounds)) return Unpack(packed, Kind::Box);
    Shape local;
    local.kind = Kind::Box;
    local.centre = centre;
    local.half = glm::abs(size) * 0.5f;
    return Transformed(local, pose);
}

Shape MakeSphere(glm::vec3 centre, float radius, const glm::mat4& pose) {
    Shape s;
    s.kind = Kind::Capsule;
    s.a = s.b = Point(pose, centre);
    s.radius = std::fabs(radius) * MaxScale(pose);
    return s;
}

Shape MakeCapsule(glm::vec3 centre, float radius, float height, const glm::mat4& pose) {
    const float sx = glm::length(glm::vec3(pose[0]));
    const float sy = glm::length(glm::vec3(pose[1]));
    const float sz = glm::length(glm::vec3(pose[2]));
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = std::fabs(radius) * std::max(sx, sz);
    // The height includes both round ends: height 2 and radius 0.5 at scale 1 leave a half core of
    // 0.5. A height below two radii leaves 0, which makes a sphere.
    const float halfCore = std::max(0.0f, 0.5f * std::fabs(height) * sy - s.radius);
    // A y scale of zero leaves no direction to normalise, so the world's up stands in.
    const glm::vec3 axis = sy > kTiny ? glm::vec3(pose[1]) / sy : glm::vec3(0, 1, 0);
    const glm::vec3 c = Point(pose, centre);
    s.a = c - axis * halfCore;
    s.b = c + axis * halfCore;
    return s;
}

Shape MakeUprightCapsule(glm::vec3 worldCentre, float radius, float height) {
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = std::fabs(radius);
    const float halfCore = std::max(0.0f, 0.5f * std::fabs(height) - s.radius);
    s.a = worldCentre - glm::vec3(0, halfCore, 0);
    s.b = worldCentre + glm::vec3(0, halfCore, 0);
    return s;
}

Shape Transformed(const Shape& s, const glm::mat4& m) {
    Shape out = s;
    if (s.kind == Kind::Capsule) {
        out.a = Point(m, s.a);
        out.b = Point(m, s.b);
        out.radius = s.radius * MaxScale(m);
        return out;
    }
    out.centre = Point(m, s.centre);
    glm::vec3 w[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = Vector(m, s.axis[i]);
        const float len = glm::length(w[i]);
        out.half[i] = s.half[i] * len;
    }
    // Gram-Schmidt, falling back to the world axes where a scale of zero flattened one.
    const glm::vec3 fallback[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    glm::vec3 u0 = glm::length(w[0]) > kTiny ? glm::normalize(w[0]) : fallback[0];
    // A sheared matrix gives axes that are not square to each other. Taking out the part along u0
    // restores the right angle the box tests need, so a sheared box is only approximated.
    glm::vec3 u1 = w[1] - u0 * glm::dot(w[1], u0);
    if (glm::length(u1) <= 1e-6f) {
        u1 = fallback[1] - u0 * glm::dot(fallback[1], u0);
        // When u0 itself lies along world y, the first fallback vanishes too; z is then
        // perpendicular to it.
        if (glm::length(u1) <= 1e-6f) u1 = fallback[2] - u0 * glm::dot(fallback[2], u0);
    }
    u1 = glm::normalize(u1);
    glm::vec3 u2 = glm::cross(u0, u1);
    // Under a mirroring matrix the cross product points away from the mapped third axis, and this
    // turns it back.
    if (glm::dot(u2, w[2]) < 0.0f) u2 = -u2;
    out.axis[0] = u0;
    out.axis[1] = u1;
    out.axis[2] = u2;
    return out;
}


float SegmentBoxDistanceSquared(glm::vec3 a, glm::vec3 d, glm::vec3 h, float& tOut) {
    // The squared distance is a convex piecewise quadratic in t; its pieces change where a
    // coordinate crosses a face plane. Minimise each piece exactly.
    float ts[8];
    int n = 0;
    ts[n++] = 0.0f;
    ts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A segment parallel to a pair of faces crosses neither, and dividing by its d would blow
        // up.
        if (std::fabs(d[i]) < kTiny) continue;
        for (float side : {-1.0f, 1.0f}) {
            const float t = (side * h[i] - a[i]) / d[i];
            if (t > 0.0f && t < 1.0f) ts[n++] = t;
        }
    }
    std::sort(ts, ts + n);
    auto f = [&](float t) {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = a[i] + t * d[i];
            const float e = x > h[i] ? x - h[i] : (x < -h[i] ? x + h[i] : 0.0f);
            sum += e * e;
        }
        return sum;
    };
    float bestT = 0.0f;
    float best = f(0.0f);
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = ts[k], t1 = ts[k + 1];
        if (t1 <= t0) continue;
        // No crossing lies inside a piece, so its middle tells for the whole piece which faces the
        // segment is beyond.
        const float tm = 0.5f * (t0 + t1);
        float A = 0.0f, B = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = a[i] + tm * d[i];
            float k0;
            if (x > h[i]) {
                k0 = a[i] - h[i];
            } else if (x < -h[i]) {
                k0 = a[i] + h[i];
            } else {
                continue;
            }
            // Beyond a face the excess is k0 + t * d, so the squares sum to A * t * t + 2 * B * t
            // plus a constant, least at t = -B / A. Coordinates between their faces add nothing.
            A += d[i] * d[i];
            B += d[i] * k0;
        }
        // With A near 0 the distance is constant along the piece, and its start will do. For h = 1
        // throughout, a = (-3, 2, 0) and d = (6, 0, 0), the first piece ends at 1/3 with A = 36
        // and B = -12, so t = 1/3 and the squared distance is 1.
        const float t = A > kTiny ? std::clamp(-B / A, t0, t1) : t0;
        const float v = f(t);
        if (v < best) {
            best = v;
            bestT = t;
        }
    }
    const float v1 = f(1.0f);
    if (v1 < best) {
        best = v1;
        bestT = 1.0f;
    }
    tOut = bestT;
    return best;
}

bool Raycast(const Shape& s, glm::vec3 o, glm::vec3 d, float maxDistance, float& distance, glm::vec3& normal) {
    if (s.kind == Kind::Box) return RaycastBox(s, o, d, maxDistance, distance, normal);
    // Capsule: outside it, the nearest of the body and the two end spheres.
    const float r = s.radius;
    {
        const glm::vec3 c = ClosestOnSegment(s.a, s.b, o);
        // A ray that starts inside the capsule or on its surface reports no hit. Past this check,
        // the nearer crossing of each part is the one that counts.
        if (glm::dot(o - c, o - c) <= r * r) return false;
    }
    float best = INFINITY;
    float t = 0.0f;
    if (SphereRay(s.a, r, o, d, t) && t >= 0.0f) best = std::min(best, t);
    if (SphereRay(s.b, r, o, d, t) && t >= 0.0f) best = std::min(best, t);
    const glm::vec3 ba = s.b - s.a;
    const float baba = glm::dot(ba, ba);
    if (baba > kTiny) {
        const glm::vec3 oa = o - s.a;
        const float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa), rdoa = glm::dot(d, oa), oaoa = glm::dot(oa, oa);
        // The quadratic for an endless cylinder around the core, scaled by baba so that ba need
        // not be normalised. It takes d to be a unit vector.
        const float A = baba - bard * bard;
        const float B = baba * rdoa - baoa * bard;
        const float C = baba * oaoa - baoa * baoa - r * r * baba;
        const float h = B * B - A * C;
        // A near 0 means the ray runs along the axis, where only the end spheres can be hit.
        if (A > kTiny && h >= 0.0f) {
            const float tc = (-B - std::sqrt(h)) / A;
            // The hit's place along the core, scaled by baba: 0 is at s.a and baba at s.b. Outside
            // that span the end spheres answer instead.
            const float y = baoa + tc * bard;
            if (tc >= 0.0f && y > 0.0f && y < baba) best = std::min(best, tc);
        }
    }
    if (!(best <= maxDistance)) return false;
    distance = best;
    const glm::vec3 p = o + d * best;
    const glm::vec3 n = p - ClosestOnSegment(s.a, s.b, p);
    const float len = glm::length(n);
    // With a radius near zero the hit point lies on the core and gives no direction, so the normal
    // faces back along the ray.
    normal = len > kTiny ? n / len : -d;
    return true;
}

bool Overlap(const Shape& x, const Shape& y) {
    if (x.kind == Kind::Box && y.kind == Kind::Box) return BoxBox(x, y);
    if (x.kind == Kind::Capsule && y.kind == Kind::Capsule) {
        glm::vec3 c1, c2;
        const float rr = x.radius + y.radius;
        // Strictly less, so capsules that only touch do not overlap, unlike two boxes.
        return SegmentSegment(x.a, x.b, y.a, y.b, c1, c2) < rr * rr;
    }
    const Shape& box = x.kind == Kind::Box ? x : y;
    const Shape& cap = x.kind == Kind::Box ? y : x;
    const float rr = cap.radius * cap.radius;
    // The segment's first point, measured as SegmentBoxDistanceSquared measures it (f(0)):
    // that search starts from this value and only ever lowers it, so a first point closer
    // than the radius already decides. A runner standing in a tile's contact volume is.
    {
        const glm::vec3 la = ToBox(box, cap.a);
        float first = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float e = la[i] > box.half[i] ? la[i] - box.half[i] : (la[i] < -box.half[i] ? la[i] + box.half[i] : 0.0f);
            first += e * e;
        }
        if (first < rr) return true;
    }
    glm::vec3 p, q;
    return SegmentBox(box, cap.a, cap.b, p, q) < rr;
}

// The normal points from the other shape towards the capsule a-b, and depth is how far to move the
// capsule along it to part them. Both are left untouched when the result is false.
bool Penetration(glm::vec3 a, glm::vec3 b, float r, const Shape& other, glm::vec3& normal, float& depth) {
    if (other.kind == Kind::Capsule) {
        glm::vec3 c1, c2;
        const float rr = r + other.radius;
        const float d2 = SegmentSegment(a, b, other.a, other.b, c1, c2);
        if (d2 >= rr * rr) return false;
        const float d = std::sqrt(d2);
        // Crossing cores give no direction to divide out, so the push goes straight up.
        normal = d > 1e-5f ? (c1 - c2) / d : glm::vec3(0, 1, 0);
        depth = rr - d;
        return true;
    }
    glm::vec3 p, q;
    const float d2 = SegmentBox(other, a, b, p, q);
    if (d2 >= r * r) return false;
    const float d = std::sqrt(d2);
    if (d > 1e-4f) {
        normal = FromBoxDir(other, (p - q) / d);
        depth = r - d;
        return true;
    }
    // The core itself is inside the box: push out along the face that needs the least.
    const glm::vec3 la = ToBox(other, a), lb = ToBox(other, b);
    float bestPush = INFINITY;
    glm::vec3 bestDir{0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min(la[i], lb[i]), hi = std::max(la[i], lb[i]);
        // The push along the positive axis that brings the core's lowest end r beyond the face.
        // With a half size of 1, a core from 0.5 to 0.8 and r = 0.25, up is 0.75 and down is 2.05,
        // so up wins.
        const float up = other.half[i] - lo + r;
        const float down = hi + other.half[i] + r;
        glm::vec3 e{0.0f};
        if (up < bestPush) {
            bestPush = up;
            e[i] = 1.0f;
            bestDir = e;
        }
        if (down < bestPush) {
            bestPush = down;
            e = glm::vec3(0.0f);
            e[i] = -1.0f;
            bestDir = e;
        }
    }
    normal = FromBoxDir(other, bestDir);
    depth = bestPush;
    return true;
}

}  // namespace engine::physics_detail
