// The game's palette: the three runner colours as soft tones that still read instantly
// as blue, red and green, the neutral wall, and the sky. Walls, pads, the runner's
// colour parts and the interface all take them from here, so "my colour" and "that
// wall's colour" match by eye.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/engine.h"

namespace game::looks {

inline constexpr glm::vec4 Hex(unsigned rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

inline constexpr glm::vec4 kBlue = Hex(0x2F6BFF);
inline constexpr glm::vec4 kRed = Hex(0xFF3B4E);
inline constexpr glm::vec4 kGreen = Hex(0x22D46A);
inline constexpr glm::vec4 kNeutral = Hex(0xE6E3EE);
// Index by colour (0 blue, 1 red, 2 green).
inline constexpr glm::vec4 kColors[3] = {kBlue, kRed, kGreen};

inline constexpr glm::vec4 kSkyHorizon = Hex(0x8FD0FF);
inline constexpr glm::vec4 kSkyTop = Hex(0x5A7BFF);

// A see-through glowing version of a colour (pads).
inline constexpr glm::vec4 Glow(glm::vec4 c) { return {c.r * 0.85f + 0.15f, c.g * 0.85f + 0.15f, c.b * 0.85f + 0.15f, 0.62f}; }

// Sets the renderer's sky, fog colour and light to the palette, and the character tint's
// tones (the game sets "Replace_Color" to the exact colour codes).
void Apply(engine::Engine& engine);

}  // namespace game::looks
