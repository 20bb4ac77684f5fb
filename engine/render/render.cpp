#include "engine/render/render.h"

namespace engine {

MaterialRef MakeMaterial(std::string name, glm::vec4 color, float emission) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->emission = emission;
    return m;
}

}  // namespace engine
