// Rotations the game's components share (+z forward, +y up, angles in degrees): the
// identity, turns about one axis, a normalised linear step towards a goal, and a rotation
// that looks along a direction.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace game {

inline const glm::quat kIdentityRotation(1.0f, 0.0f, 0.0f, 0.0f);

// About +y: the runner's heading.
inline glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f)); }
// About +z: the tunnel's quarter turns.
inline glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)); }
// About +x: the camera's downward look.
inline glm::quat Pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f)); }

// Turns by the fraction (clamped to [0, 1]) of the way, the short way round.
glm::quat NlerpTowards(glm::quat from, glm::quat to, float fraction);
// Looks along forward with up as up; the identity for a zero direction.
glm::quat LookRotation(glm::vec3 forward, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

}  // namespace game
