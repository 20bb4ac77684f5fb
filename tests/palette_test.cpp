// The wall colours as players with each colour-vision deficiency see them: every pair of
// the three tones, lit and fogged the way the renderer draws them, stays clearly apart.
#include <gtest/gtest.h>

#include <cstdio>

#include <glm/glm.hpp>

#include "colour_vision.h"
#include "engine/core/engine.h"
#include "game/common/Colors.h"
#include "game/scenes/Looks.h"

namespace {

namespace vision = testing_support::vision;

// A surface of this colour as the mesh shader lights and fogs it (backends/gl/Shaders.h):
// wrapped diffuse from the one light, a sky-ground ambient, then the fog's smoothstep
// towards the horizon colour.
glm::vec3 AsDrawn(glm::vec3 base, glm::vec3 normal, float distance, const engine::RenderSettings& look, const engine::FogSettings& fog) {
    const float diffuse = glm::clamp(glm::dot(normal, -glm::normalize(look.lightDirection)) * 0.5f + 0.5f, 0.0f, 1.0f);
    const glm::vec3 ambient = glm::mix(glm::vec3(look.ambientGround), glm::vec3(look.ambientSky), normal.y * 0.5f + 0.5f);
    const glm::vec3 lit = base * (ambient * 0.75f + glm::vec3(look.lightColor) * diffuse * 0.45f);
    float f = glm::clamp((distance - fog.start) / std::max(fog.end - fog.start, 1e-3f), 0.0f, 1.0f);
    f = f * f * (3.0f - 2.0f * f);
    return glm::clamp(glm::mix(lit, glm::vec3(fog.color), f), 0.0f, 1.0f);
}

TEST(Palette, EveryPairOfWallColoursStaysApartUnderEachDeficiencyAsDrawn) {
    engine::Engine engine;
    game::looks::Apply(engine);
    engine.fog().end = 120.0f;  // the game scene's fog
    const engine::RenderSettings& look = engine.renderSettings();
    // The floor, both side walls and the ceiling, from the runner's feet to 50 units ahead,
    // twice the distance a player reads the next colours at: a rendered frame averages a
    // wall over its whole depth.
    const glm::vec3 faces[] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    const float distances[] = {6.0f, 15.0f, 25.0f, 40.0f, 50.0f};
    for (const vision::Deficiency& d : vision::Deficiencies()) {
        for (int a = 0; a < game::kColorCount; ++a) {
            for (int b = a + 1; b < game::kColorCount; ++b) {
                float worst = 1e9f;
                for (const glm::vec3& n : faces) {
                    for (float dist : distances) {
                        const glm::vec3 ca = AsDrawn(glm::vec3(game::kColors[a].tone), n, dist, look, engine.fog());
                        const glm::vec3 cb = AsDrawn(glm::vec3(game::kColors[b].tone), n, dist, look, engine.fog());
                        worst = std::min(worst, vision::DeltaE(vision::SeenLab(ca, d), vision::SeenLab(cb, d)));
                    }
                }
                std::printf("%-12s %-5s / %-5s  Delta E %.1f\n", d.name, game::kColors[a].name, game::kColors[b].name, worst);
                EXPECT_GE(worst, 25.0f) << d.name << ": " << game::kColors[a].name << " and " << game::kColors[b].name;
            }
        }
    }
}

// The simulation itself, on colours whose answer is known: grey stays grey for every
// deficiency, and the old red and green tones sat 13 apart for deuteranopia.
TEST(Palette, TheSimulationKeepsGreysAndFindsTheOldRedGreenClash) {
    for (const vision::Deficiency& d : vision::Deficiencies()) {
        const glm::vec3 grey = vision::SeenLab(glm::vec3(0.5f), d);
        EXPECT_NEAR(grey.y, 0.0f, 1.0f) << d.name;
        EXPECT_NEAR(grey.z, 0.0f, 1.0f) << d.name;
    }
    const auto& deut = vision::Deficiencies()[1];
    const float old = vision::DeltaE(vision::SeenLab(glm::vec3(game::Hex(0xFF3B4E)), deut), vision::SeenLab(glm::vec3(game::Hex(0x22D46A)), deut));
    EXPECT_NEAR(old, 13.3f, 0.5f);
}

}  // namespace
