#include "game/scenes/Looks.h"

namespace game::looks {

void Apply(engine::Engine& engine) {
    engine::RenderSettings& r = engine.renderSettings();
    r.skyTop = kSkyTop;
    engine.fog().color = kSkyHorizon;
    r.tintColorProperty = "Replace_Color";
    r.tintTones = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, kBlue},
        {{1.0f, 0.0f, 0.0f, 1.0f}, kRed},
        {{0.0f, 1.0f, 0.0f, 1.0f}, kGreen},
    };
}

}  // namespace game::looks
