#include "engine/core/settings.h"

#include <cmath>

namespace engine {

glm::vec4 RenderSettings::ShadeColor(glm::vec4 c) const {
    for (const TintTone& t : tintTones) {
        const float d = std::abs(c.r - t.from.r) + std::abs(c.g - t.from.g) + std::abs(c.b - t.from.b);
        if (d < 0.01f) return glm::vec4(t.to.r, t.to.g, t.to.b, c.a);
    }
    return c;
}

}  // namespace engine
