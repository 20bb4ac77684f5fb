/*
 * Copies the palette into the engine's render settings and fog, with one tint tone per colour
 * table entry.
 */
#include "game/scenes/Looks.h"

namespace game::looks {

void Apply(engine::Engine& engine) {
    engine::RenderSettings& r = engine.renderSettings();
    r.skyTop = kSkyTop;
    r.skyBottom = kSkyBelow;
    engine.fog().color = kSkyHorizon;
    r.tintColorProperty = kTintColorProperty;
    // Emptied first, so calling again adds no duplicates.
    r.tintTones.clear();
    for (const ColorEntry& c : kColors) r.tintTones.push_back({c.code, c.tone, Surface(c.pattern)});
}

}  // namespace game::looks
