// engine/core/settings.h — the engine-wide settings the game sets and the backends read:
// how the scene is drawn, its fog, and the sound's master volume. They are plain data
// held by the Engine (renderSettings(), fog(), audio()); nothing here draws or plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// A mark drawn over a surface's colour so that it reads without its hue: by a material
// (Material::pattern), or by a tint or interface colour through its tone (TintTone), and
// only while RenderSettings::showPatterns is on. Marks are darker than the colour, laid on
// the surface in its own units, so they move with it.
enum class SurfacePattern : uint8_t { None, DiagonalStripes, Dots, Crosshatch };

// Read by the draw list (engine/render/draw.h), a drawing backend and its interface drawer.
struct RenderSettings {
    float renderScale = 1.0f;  // fraction of the full resolution the scene renders at
    // The sky: a vertical gradient from the fog colour at the horizon to this above.
    glm::vec4 skyTop{0.353f, 0.482f, 1.0f, 1.0f};
    glm::vec4 skyBottom{0.62f, 0.72f, 0.98f, 1.0f};  // below the horizon
    // One directional light (direction it travels, world space) and a sky/ground ambient.
    glm::vec3 lightDirection{0.25f, -0.85f, 0.45f};
    glm::vec4 lightColor{1.0f, 0.97f, 0.92f, 1.0f};
    glm::vec4 ambientSky{0.72f, 0.78f, 0.92f, 1.0f};
    glm::vec4 ambientGround{0.84f, 0.8f, 0.9f, 1.0f};
    // How exact colour codes are shown: a tint (the colour property named below) or an
    // interface colour equal to a `from` colour is drawn in its `to` tone (alpha kept), so
    // a game keeps its exact colour codes and still shows soft tones.
    struct TintTone {
        glm::vec4 from;
        glm::vec4 to;
        SurfacePattern pattern = SurfacePattern::None;  // drawn with it while showPatterns is on
    };
    std::vector<TintTone> tintTones;
    // The material property a game tints renderers with: its colour replaces the
    // material's, shaded by tintTones, and the renderer is drawn as tinted (rim light).
    // Empty: no property tints.
    std::string tintColorProperty;
    glm::vec4 ShadeColor(glm::vec4 c) const;
    // Surface patterns shown (materials', tints' and interface colours'); off by default.
    bool showPatterns = false;
    // The pattern a tint or interface colour is drawn with now: its tone's while patterns
    // are shown, else none.
    SurfacePattern PatternOf(glm::vec4 c) const;
    // A material's pattern as drawn now.
    SurfacePattern Shown(SurfacePattern p) const { return showPatterns ? p : SurfacePattern::None; }
};

// Read by the draw list (culling at `end`) and a drawing backend (fog and sky horizon).
struct FogSettings {
    bool enabled = true;
    float start = 0.0f;
    float end = 300.0f;  // distance at which the linear fog is complete
    glm::vec4 color{0.561f, 0.816f, 1.0f, 1.0f};  // also the sky at the horizon
};

// Read by the game's audio mix (engine/audio plays at the volume it is given).
struct AudioSettings {
    float masterVolume = 1.0f;
};

}  // namespace engine
