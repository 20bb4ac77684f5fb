/*
 * Matches a colour against tintTones, the first match winning, to find the tone or pattern it is
 * drawn with.
 */
#include "engine/core/settings.h"

#include <cmath>

namespace engine {

namespace {
// Alpha is ignored and the differences add up: three channels each off by 0.004 give 0.012, no
// match.
bool SameColor(glm::vec4 a, glm::vec4 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.01f; }
}  // namespace

SurfacePattern RenderSettings::PatternOf(glm::vec4 c) const {
    if (!showPatterns) return SurfacePattern::None;
    for (const TintTone& t : tintTones) {
        if (SameColor(c, t.from)) return t.pattern;
    }
    return SurfacePattern::None;
}

glm::vec4 RenderSettings::ShadeColor(glm::vec4 c) const {
    for (const TintTone& t : tintTones) {
        const float d = std::abs(c.r - t.from.r) + std::abs(c.g - t.from.g) + std::abs(c.b - t.from.b);
        if (d < 0.01f) return glm::vec4(t.to.r, t.to.g, t.to.b, c.a);
    }
    return c;
}

}  // namespace engine
