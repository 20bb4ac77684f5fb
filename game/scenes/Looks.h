// The game's palette: the sky, and the looks made from the colour table's tones
// (game/common/Colors.h), which walls, pads, the runner's colour parts and the interface
// all share, so "my colour" and "that wall's colour" match by eye.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "game/common/Colors.h"

namespace game::looks {

inline constexpr glm::vec4 kSkyHorizon = Hex(0x8FD0FF);
inline constexpr glm::vec4 kSkyTop = Hex(0x5A7BFF);
inline constexpr glm::vec4 kSkyBelow{0.62f, 0.72f, 0.98f, 1.0f};  // below the horizon
// The bonus flight's dusk, out of the tunnel among planets and stars: a violet horizon
// under a deep indigo, dark enough for stars, the white rocket and the gold rings to shine.
inline constexpr glm::vec4 kFlightHorizon = Hex(0x8C7BE0);
inline constexpr glm::vec4 kFlightTop = Hex(0x1B1F5C);
inline constexpr glm::vec4 kFlightBelow = Hex(0x272E78);
// Below the tunnel: what a gap shows, dark against every floor colour.
inline constexpr glm::vec4 kVoid = Hex(0x0E1026);

// How the renderer draws a colour table pattern (shown while the "Colour patterns" setting is on).
inline constexpr engine::SurfacePattern Surface(ColorPattern p) {
    switch (p) {
        case ColorPattern::Plain: return engine::SurfacePattern::None;
        case ColorPattern::DiagonalStripes: return engine::SurfacePattern::DiagonalStripes;
        case ColorPattern::Dots: return engine::SurfacePattern::Dots;
        case ColorPattern::Crosshatch: return engine::SurfacePattern::Crosshatch;
    }
    return engine::SurfacePattern::None;
}

// A see-through glowing version of a colour (pads).
inline constexpr glm::vec4 Glow(glm::vec4 c) { return {c.r * 0.85f + 0.15f, c.g * 0.85f + 0.15f, c.b * 0.85f + 0.15f, 0.62f}; }

// Sets the renderer's sky, fog colour and light to the palette, and the character tint's
// tones (the game sets "Replace_Color" to the exact colour codes).
void Apply(engine::Engine& engine);

}  // namespace game::looks
