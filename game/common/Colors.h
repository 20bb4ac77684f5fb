// The runner's colours, one row per colour index: the runner, the wall types, the pads and
// the in-round display all count and name colours from this table, so a new colour is a
// new row here (and a wall type after it, see game/level/Wall.h).
//   code     the exact colour the game sets on the runner's override and the HUD
//   tone     the shade the player sees: walls and pads are drawn in it, and the renderer
//            shows each code in its tone
//   pattern  what the colour-aid setting marks it with beside its shade
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace game {

// A colour from its 0xRRGGBB bytes.
inline constexpr glm::vec4 Hex(unsigned rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// Marks that tell the colours apart without their hue (the "Colour patterns" setting):
// each reads in grey and at a glance 25 units down the tunnel.
enum class ColorPattern { Plain, DiagonalStripes, Dots, Crosshatch };

struct ColorEntry {
    const char* name;
    glm::vec4 code;
    glm::vec4 tone;
    ColorPattern pattern;
};

// The tones differ in lightness as well as hue: a deep blue, a crimson and a bright green
// stay at least 25 apart (CIE76, lit and fogged as drawn) under protanopia, deuteranopia
// and tritanopia, where hue alone left red and green 13 apart (tests/palette_test.cpp).
inline constexpr ColorEntry kColors[] = {
    {"blue", {0.0f, 0.0f, 1.0f, 1.0f}, Hex(0x5545FF), ColorPattern::Plain},
    {"red", {1.0f, 0.0f, 0.0f, 1.0f}, Hex(0xD0003A), ColorPattern::DiagonalStripes},
    {"green", {0.0f, 1.0f, 0.0f, 1.0f}, Hex(0x4CFF40), ColorPattern::Dots},
};
inline constexpr int kColorCount = static_cast<int>(std::size(kColors));

// The material property through which a renderer takes a colour code; the renderer shows
// each code in its tone.
inline constexpr const char* kTintColorProperty = "Replace_Color";

inline constexpr bool IsColor(int index) { return index >= 0 && index < kColorCount; }

// The neutral wall: drawn, but never a runner's colour, so it has no code.
struct NeutralEntry {
    const char* name;
    glm::vec4 tone;
    ColorPattern pattern;
};
inline constexpr NeutralEntry kNeutral = {"neutral", Hex(0xE6E3EE), ColorPattern::Crosshatch};

// "blue" -> "Blue", for the names of objects and materials.
inline std::string TitleName(std::string_view name) {
    std::string s(name);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

}  // namespace game
