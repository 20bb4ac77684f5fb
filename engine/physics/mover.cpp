// The character mover: collide-and-slide in sub-steps with overlap resolution.
//
// Why sub-steps of half the radius are enough: after each resolution the capsule's core
// segment is at least the radius away from every solid; a sub-step moves it by at most
// half the radius, so the core never enters a solid and the closest-point normal always
// points back to the side it came from. That holds for any wall thickness.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "engine/physics/physics.h"
#include "engine/physics/world.h"

namespace engine {
namespace {

constexpr int kMaxSubsteps = 4096;  // a move longer than 4096 half-radii stops there
constexpr int kResolvePasses = 8;  // one push each: a corner takes two or three
constexpr int kMaxPlanes = 8;
constexpr float kMinDepth = 1e-5f;

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The contact planes met during one move; the rest of the move slides along them.
struct Planes {
    glm::vec3 n[kMaxPlanes];
    int count = 0;

    void Add(glm::vec3 normal) {
        for (int i = 0; i < count; ++i) {
            if (glm::dot(n[i], normal) > 0.999f) return;
        }
        if (count < kMaxPlanes) n[count++] = normal;
    }

    glm::vec3 Clip(glm::vec3 v) const {
        for (int i = 0; i < count; ++i) {
            if (glm::dot(v, n[i]) >= 0.0f) continue;
            glm::vec3 slid = v - n[i] * glm::dot(v, n[i]);
            for (int j = 0; j < count; ++j) {
                if (j == i || glm::dot(slid, n[j]) >= -1e-6f) continue;
                // Into two planes at once: follow their crease, or stop in a corner.
                glm::vec3 crease = glm::cross(n[i], n[j]);
                const float len = glm::length(crease);
                if (len < 1e-6f) return glm::vec3(0.0f);
                crease /= len;
                slid = crease * glm::dot(v, crease);
                for (int k = 0; k < count; ++k) {
                    if (k != i && k != j && glm::dot(slid, n[k]) < -1e-6f) return glm::vec3(0.0f);
                }
                break;
            }
            v = slid;
        }
        return v;
    }
};

}  // namespace

CharacterMover::CharacterMover() : Collider(Shape::Capsule) {
    mover_ = true;
    radius_ = 0.5f;
    height_ = 2.0f;
}

CharacterMover::CharacterMover(float radius, float height, glm::vec3 centre) : CharacterMover() {
    radius_ = radius;
    height_ = height;
    SetCentre(centre);
}

void CharacterMover::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CharacterMover::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

void CharacterMover::SetSlopeLimit(float degrees) {
    slopeLimit_ = std::clamp(degrees, 0.0f, 90.0f);
    groundMinY_ = std::cos(glm::radians(slopeLimit_));
}

void CharacterMover::Move(glm::vec3 delta) {
    grounded_ = false;
    velocity_ = glm::vec3(0.0f);
    if (proxy_ == physics_detail::kNone || !world_ || !isActiveAndEnabled()) return;
    if (!Finite(delta)) delta = glm::vec3(0.0f);
    physics_detail::World& world = *world_;
    world.SyncBeforeMove(proxy_);

    Transform& t = transform();
    const glm::mat4 m = t.localToWorld();
    const glm::vec3 origin = glm::vec3(m * glm::vec4(centre(), 1.0f));
    const float sx = glm::length(glm::vec3(m[0])), sy = glm::length(glm::vec3(m[1])), sz = glm::length(glm::vec3(m[2]));
    const float r = std::fabs(radius_) * std::max(sx, sz);
    const float halfCore = std::max(0.0f, 0.5f * std::fabs(height_) * sy - r);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 extent(r, halfCore + r, r);
    const float skin = skinWidth_;

    // Every solid the whole move can reach, fetched once.
    const physics_detail::Aabb start{origin - extent, origin + extent};
    const float reach = glm::length(delta) + r + skin + 0.05f;
    const auto& solids = world.GatherSolids(physics_detail::Expanded(start, reach), collisionMask_, *this);

    glm::vec3 p = origin;
    Planes planes;
    // Deepest overlap first: where two tiles meet, the floor face under the capsule is
    // deeper than the next tile's edge, so the face lifts it clear of the edge instead of
    // the edge shoving it along.
    auto resolve = [&] {
        for (int pass = 0; pass < kResolvePasses; ++pass) {
            const physics_detail::Aabb box{p - extent, p + extent};
            glm::vec3 bestNormal{0.0f};
            float bestDepth = kMinDepth;
            for (const physics_detail::SolidCandidate& s : solids) {
                if (!physics_detail::Overlaps(box, s.bounds)) continue;
                glm::vec3 n{0.0f};
                float depth = 0.0f;
                if (!physics_detail::Penetration(p - up * halfCore, p + up * halfCore, r, s.shape, n, depth)) continue;
                if (depth > bestDepth) {
                    bestDepth = depth;
                    bestNormal = n;
                }
            }
            if (bestDepth <= kMinDepth) break;
            p += bestNormal * (bestDepth + skin);
            planes.Add(bestNormal);
            if (bestNormal.y > 1e-3f && bestNormal.y >= groundMinY_ - 1e-4f) grounded_ = true;
        }
    };

    resolve();  // an overlap left by the scene (a floor turned into the capsule)
    glm::vec3 remaining = planes.Clip(delta);
    const float maxStep = std::max(0.5f * r, 0.01f);
    for (int step = 0; step < kMaxSubsteps; ++step) {
        const float len = glm::length(remaining);
        if (len <= 1e-6f) break;
        const glm::vec3 move = remaining * (std::min(len, maxStep) / len);
        p += move;
        remaining -= move;
        resolve();
        remaining = planes.Clip(remaining);
    }

    const glm::vec3 moved = p - origin;
    if (moved != glm::vec3(0.0f)) t.SetPosition(t.position() + moved);
    const float dt = engine().clock().deltaTime();
    velocity_ = dt > 0.0f ? moved / dt : glm::vec3(0.0f);
    if (!t.parent()) {
        // At the top, its world matrix is its local one: the same turn and scale as at the
        // start, the position it has now (the runner's every frame).
        glm::mat4 now = m;
        now[3] = glm::vec4(t.localPosition(), 1.0f);
        world.MoverMoved(*this, now);
    } else {
        world.MoverMoved(*this);
    }
}

}  // namespace engine
