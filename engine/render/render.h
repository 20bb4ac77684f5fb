// Render and audio settings the game writes; a renderer backend honours them.
#pragma once

#include <glm/vec4.hpp>

namespace engine {

struct RenderSettings {
    float renderScale = 1.0f;  // fraction of the full resolution the scene renders at
};

struct FogSettings {
    bool enabled = true;
    float start = 0.0f;
    float end = 300.0f;  // distance at which the linear fog is complete
    glm::vec4 color{0.8f, 0.85f, 1.0f, 1.0f};
};

struct AudioSettings {
    float masterVolume = 1.0f;
};

}  // namespace engine
