// One built-in shape on a template's object: the step every model of the game is made of.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace game::prefabs {

inline engine::MeshRenderer& AddShape(engine::GameObject& o, engine::MeshShape shape, glm::vec3 offset, glm::vec3 size,
                                      const engine::MaterialRef& material) {
    auto& mesh = o.AddComponent<engine::MeshRenderer>();
    mesh.shape = shape;
    mesh.offset = offset;
    mesh.size = size;
    mesh.SetMaterial(material);
    return mesh;
}

}  // namespace game::prefabs
