// engine/render — what the game tells the renderer: settings (render scale, fog),
// materials and the mesh renderers on scene objects. A renderer backend (window,
// browser) draws from these; headless runs keep them as data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"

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

// A surface look. Materials are shared and never change once made.
struct Material {
    std::string name;
    glm::vec4 color{1.0f};
    float emission = 0.0f;
};
using MaterialRef = std::shared_ptr<const Material>;
MaterialRef MakeMaterial(std::string name, glm::vec4 color, float emission = 0.0f);

// The built-in shapes, each centred on its object's origin, unit sized, scaled by `size`.
enum class MeshShape { Box, Plane, Sphere, Cylinder, Torus };

// Draws one shape with one material, in its object's frame.
class MeshRenderer : public Component {
public:
    MeshRenderer() { SkipFrameSteps(); }
    MeshShape shape = MeshShape::Box;
    glm::vec3 offset{0.0f};
    glm::vec3 size{1.0f};
    MaterialRef material;

    void SetMaterial(MaterialRef m) { material = std::move(m); }
};

}  // namespace engine
