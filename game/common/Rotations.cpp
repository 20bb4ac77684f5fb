/*
 * Blends and builds rotations as quaternions, with a fallback wherever a length could be zero.
 */
#include "game/common/Rotations.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace game {

glm::quat NlerpTowards(glm::quat from, glm::quat to, float fraction) {
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    // q and -q are the same rotation, so the flip changes the path, not the goal.
    if (glm::dot(from, to) < 0.0f) to = -to;  // the short way round
    const glm::quat q = from * (1.0f - f) + to * f;
    const float len = glm::length(q);
    return len > 0.0f ? q / len : to;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (!(len > 0.0f)) return kIdentityRotation;
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    // Here up is parallel to forward and their cross product vanishes, so -z or +z stands in for
    // up.
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0.0f, 0.0f, f.y > 0.0f ? -1.0f : 1.0f), f);  // looking straight up or down
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace game
