// Level images: what one pixel means, and how one side's 8 x 8 block becomes tile types
// and colour pads. The grid sections' surfaces apply the result; the rules live here so
// that tools and tests can read a level without building a scene.
//
// Layout of a level image (x from the left, y from the bottom): section s uses rows
// 8 s .. 8 s + 7, side i of it columns 8 i .. 8 i + 7; inside a side's block, the pixel
// at column c and row r is tile k = 8 r + c. Columns beyond 31 and rows above the last
// full group of 8 are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/image/image.h"

namespace game {

using LevelImage = engine::image::Image;
// One side's pixels: 64 colours (r, g, b, a in 0..1) in tile order k = 8 r + c.
using SideColors = std::array<glm::vec4, 64>;

inline constexpr int kLevelImageWidth = 32;  // columns read: four sides of 8
inline constexpr int kLevelRowsPerSection = 8;
// Far beyond any level a player would finish (4,096 rows are 512 sections; the longest
// shipped level has 40), and small enough that a bad file cannot take the memory.
inline constexpr engine::image::DecodeLimits kLevelImageLimits{1u << 20, 256, 4096};

// One pixel's meaning. A channel is set when it is greater than 0; a pixel is translucent
// when its alpha is below 1. Blue decides first, then red, then green:
//   blue, no red -> type 0 (pad value 1)      blue and red -> type 3, neutral (pad 1)
//   red, no blue -> type 1 (pad 2)            green only   -> type 2 (pad 3)
//   nothing set  -> type -1, no wall (pad 1)
// The pad value is 0 for an opaque pixel (no pad); otherwise pad colour = value - 1.
struct TileDecode {
    int32_t wallType = -1;
    int32_t padValue = 0;
};
TileDecode DecodeTilePixel(const glm::vec4& color);

// One colour pad of a side: a run of horizontally adjacent translucent pixels of one pad
// value in one row, stopping at an opaque pixel, another pad value or the block's edge.
struct SidePad {
    int tile = 0;        // the run's rightmost tile, where the pass finds it (logged)
    int row = 0;         // r, 0 .. 7
    int leftColumn = 0;  // cL, the run's leftmost column
    int width = 0;       // N, tiles across
    int32_t color = 0;   // colour index 0 blue, 1 red, 2 green (pad value - 1)
    // In the side surface's frame: centred across the run (x = 2 cL + N - 8), at the near
    // edge of the row along the tunnel (z = 2 r - 8), y = 0.
    glm::vec3 localPosition{0.0f};
};

struct SideDecode {
    std::array<int32_t, 64> wallTypes{};  // tile k's wall type
    std::vector<SidePad> pads;            // in creation order: row 7 down to 0, right to left
};

// Decodes one side's block. Writes each pad's found tile number to the log as an
// information line (the number alone), in pad order, as the surface build does: the
// caller creates one pad per entry and logs nothing more.
SideDecode DecodeSide(const SideColors& colors);

// The number of sections of a level image: height / 8, rounded down.
int SectionCount(const LevelImage& image);
// Side `side` (0..3) of section `section`: the block at x = 8 side, y = 8 section.
SideColors ReadSideColors(const LevelImage& image, int section, int side);

// Loads one level image. `shownName` names it in the log (e.g. "levels/one.png"). A file
// that is missing, not a PNG, unreadable, over kLevelImageLimits or narrower than 32
// pixels logs an error naming it and what is wrong, and gives null: the caller goes on
// as without an image.
std::shared_ptr<const LevelImage> LoadLevelImage(const std::string& path, const std::string& shownName);

}  // namespace game
