/*
 * Paints an image level, and a run over it if there is one, into an RGBA buffer and saves it as a
 * PNG. The layout comes first: the section count fixes the tile size, and that fixes the width and
 * height. Two small lambdas then turn a side or a row of the level into pixels, flipping rows that
 * count upwards into y that counts down. Tiles and pads go on before the path, and the jump, turn
 * and fall marks last, since later paint covers earlier.
 */
#include "apps/common/LevelMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/platform/platform.h"
#include "game/common/Colors.h"
#include "game/common/Tuning.h"

namespace host {
namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb ToRgb(const glm::vec4& c) {
    auto b = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b)};
}

constexpr Rgb kBackground{18, 18, 26};
constexpr Rgb kHole{44, 44, 58};
constexpr Rgb kPathRun{255, 255, 255};
constexpr Rgb kPathAir{255, 220, 60};
constexpr Rgb kTurn{255, 60, 255};
constexpr Rgb kFall{255, 40, 40};
constexpr Rgb kGrid{80, 80, 100};
constexpr Rgb kFuel{255, 190, 60};

// Shapes may hang over the edge: they all end in Put, which drops pixels outside the picture, so
// callers never check bounds.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), rgba_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 255) {
        Fill(0, 0, w, h, kBackground);
    }
    // x from the left, y from the top.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        // Four bytes a pixel, rows from the top: in a picture 100 wide, (3, 2) starts at byte (2 *
        // 100 + 3) * 4 = 812.
        uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 4];
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
        p[3] = 255;
    }
    void Fill(int x, int y, int w, int h, Rgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Put(i, j, c);
    }
    // A square of side 2r + 1, so r = 0 still leaves one pixel.
    void Dot(int x, int y, int r, Rgb c) { Fill(x - r, y - r, 2 * r + 1, 2 * r + 1, c); }
    void Ring(int x, int y, int r, Rgb c) {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (std::abs(i) == r || std::abs(j) == r) Put(x + i, y + j, c);
    }
    // Each diagonal is drawn twice, one pixel apart, so it reaches from x - r to x + r + 1.
    void Cross(int x, int y, int r, Rgb c) {
        for (int i = -r; i <= r; ++i) {
            Put(x + i, y + i, c);
            Put(x + i, y - i, c);
            Put(x + i + 1, y + i, c);
            Put(x + i + 1, y - i, c);
        }
    }
    // Hands the pixel buffer over by moving it, so this must be the last call on a canvas.
    engine::image::Image Take() { return engine::image::Image(w_, h_, std::move(rgba_)); }

private:
    int w_, h_;
    std::vector<uint8_t> rgba_;
};

Rgb TileColour(int32_t type) {
    if (game::IsColor(type)) return ToRgb(game::kColors[type].tone);
    if (type == 3) return ToRgb(game::kNeutral.tone);
    return kHole;
}

}  // namespace

engine::image::Image DrawLevelMap(const game::LevelImage& level, const RunLog* run) {
    const int sections = game::SectionCount(level);
    // At least one row, so that a level without sections does not divide by zero below.
    const int rows = std::max(1, sections * game::kLevelRowsPerSection);
    const int margin = 12;
    // 80 rows get (1080 - 24 - 8) / 80 = 13 px each. The floor of 3 wins over the height: from 350
    // rows on the picture grows taller than kMapHeight.
    const int tile = std::clamp((kMapHeight - 2 * margin - 8) / rows, 3, 16);
    const int sideWidth = 8 * tile;
    const int gap = std::max(4, tile);
    const int fuelWidth = 96;
    const int top = margin + 8;  // room for the finish line's chequer
    const int width = 2 * margin + 4 * sideWidth + 4 * gap + fuelWidth;
    const int height = top + rows * tile + margin;
    Canvas canvas(width, height);
    auto sideX = [&](int side) { return margin + side * (sideWidth + gap); };
    // The lower edge of a row: row 0 is at the bottom of the tiles, and a tile's top edge is
    // rowY(row + 1).
    auto rowY = [&](float row) { return top + static_cast<int>(std::lround((static_cast<float>(rows) - row) * static_cast<float>(tile))); };

    for (int s = 0; s < sections; ++s) {
        for (int side = 0; side < 4; ++side) {
            const game::SideDecode d = game::DecodeSide(game::ReadSideColors(level, s, side));
            for (int k = 0; k < 64; ++k) {
                // Tiles come eight to a row, nearest row first: k = 10 is row 1, column 2 of the
                // section.
                const int row = s * 8 + k / 8;
                canvas.Fill(sideX(side) + (k % 8) * tile, rowY(static_cast<float>(row + 1)), tile, tile,
                            TileColour(d.wallTypes[static_cast<std::size_t>(k)]));
            }
            for (const game::SidePad& pad : d.pads) {
                const Rgb c = ToRgb(game::kColors[std::clamp(pad.color, 0, game::kColorCount - 1)].tone);
                // Lifted by the strip's own height, so it sits inside the near edge of the pad's
                // row: 4 px for a 13 px tile.
                const int y = rowY(static_cast<float>(s * 8 + pad.row)) - std::max(1, tile / 3);
                canvas.Fill(sideX(side) + pad.leftColumn * tile, y, pad.width * tile, std::max(1, tile / 3), {255, 255, 255});
                canvas.Fill(sideX(side) + pad.leftColumn * tile + 1, y, std::max(1, pad.width * tile - 2), 1, c);
            }
        }
        // Section boundaries, faintly, in the gaps between the sides.
        for (int side = 0; side < 4; ++side) canvas.Fill(sideX(side) + sideWidth, rowY(static_cast<float>(s * 8)), gap, 1, kGrid);
    }
    // The finish line: a chequer above the last section.
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < sideWidth; i += 4) canvas.Fill(sideX(side) + i, top - 8 + ((i / 4) % 2) * 4, 4, 4, {255, 255, 255});

    // The fuel panel: 0 on its left edge, one tank at the grid line, two at the right.
    const int fuelX = sideX(4);
    canvas.Fill(fuelX, top, 1, rows * tile, kGrid);
    canvas.Fill(fuelX + fuelWidth / 2, top, 1, rows * tile, kGrid);
    canvas.Fill(fuelX + fuelWidth - 1, top, 1, rows * tile, kGrid);

    if (run) {
        const auto& path = run->path();
        const int r = std::max(0, tile / 4);
        for (const RunLog::Sample& s : path) {
            const int x = sideX(s.spot.side) + static_cast<int>(s.spot.column * static_cast<float>(tile));
            canvas.Dot(x, rowY(s.spot.row), r, s.inAir ? kPathAir : kPathRun);
            // The share of the panel's width, clamped below so that a fuller tank stays on the
            // right edge.
            const float f = static_cast<float>(s.fuel) / static_cast<float>(game::tuning::kFuelShownMax);
            canvas.Dot(fuelX + static_cast<int>(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(fuelWidth - 1)), rowY(s.spot.row), tile / 6, kFuel);
        }
        // Jumps and turns are kept as indices into the path; they are not range-checked here.
        auto at = [&](int i) {
            const RunLog::Sample& s = path[static_cast<std::size_t>(i)];
            return std::array<int, 2>{sideX(s.spot.side) + static_cast<int>(s.spot.column * static_cast<float>(tile)), rowY(s.spot.row)};
        };
        for (int i : run->jumpSamples()) {
            const auto p = at(i);
            canvas.Ring(p[0], p[1], std::max(2, tile / 2 + 1), kPathAir);
        }
        for (int i : run->turnSamples()) {
            const auto p = at(i);
            canvas.Fill(p[0] - std::max(3, tile), p[1], 2 * std::max(3, tile) + 1, 2, kTurn);
        }
        // The last sample stands for the place of the fall; without samples there is none to mark.
        if (run->outcome() == RunLog::Outcome::Fell && !path.empty()) {
            const auto p = at(static_cast<int>(path.size()) - 1);
            canvas.Cross(p[0], p[1], std::max(4, tile), kFall);
        }
    }
    return canvas.Take();
}

bool WriteLevelMap(const std::string& path, const game::LevelImage& level, const RunLog* run, std::string& error) {
    const std::vector<uint8_t> png = engine::image::EncodePng(DrawLevelMap(level, run));
    std::string why;
    // A failed encoding skips the write and leaves `why` empty, so the message then ends at the
    // path.
    if (png.empty() || !engine::platform::WriteFileAtomic(path, png.data(), png.size(), &why)) {
        error = "cannot write the map " + path + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace host
