/*
 * Decodes level pictures into wall types and pads. LoadLevelImage supplies a checked picture,
 * SectionCount tells how many sections it holds, and ReadSideColors cuts out the 8x8 block of one
 * side of one section. DecodeSide then runs DecodeTilePixel on its 64 colours and joins
 * neighbouring marked tiles into pads.
 */
#include "game/level/LevelImage.h"

#include <string>
#include <utility>

#include "engine/log/log.h"

namespace game {

// A channel counts as soon as it is above zero, and blue is tested before red, red before green.
// Opaque white therefore gives wall type 3 and no pad, while half-transparent pure red gives wall
// type 1 and pad value 2. A translucent black tile has wall type -1 but still pad value 1.
TileDecode DecodeTilePixel(const glm::vec4& color) {
    const bool red = color.r > 0.0f;
    const bool green = color.g > 0.0f;
    const bool blue = color.b > 0.0f;
    const bool translucent = color.a < 1.0f;
    TileDecode d;
    int32_t padValue = 1;
    if (blue) {
        d.wallType = red ? 3 : 0;
    } else if (red) {
        d.wallType = 1;
        padValue = 2;
    } else if (green) {
        d.wallType = 2;
        padValue = 3;
    } else {
        d.wallType = -1;
    }
    d.padValue = translucent ? padValue : 0;
    return d;
}

// Pads come out from the highest tile index down. Runs join only along a row, so the same colour
// on two rows gives two pads.
SideDecode DecodeSide(const SideColors& colors) {
    SideDecode out;
    // Pad value per tile, 0 for unmarked: the marked list and its values, by tile.
    std::array<int32_t, 64> padValue{};
    // Left uninitialised: only the first markedCount entries are valid.
    std::array<int, 64> marked;
    int markedCount = 0;
    for (int k = 0; k < 64; ++k) {
        const TileDecode d = DecodeTilePixel(colors[static_cast<std::size_t>(k)]);
        out.wallTypes[static_cast<std::size_t>(k)] = d.wallType;
        padValue[static_cast<std::size_t>(k)] = d.padValue;
        if (d.padValue != 0) marked[static_cast<std::size_t>(markedCount++)] = k;
    }

    std::array<bool, 64> used{};
    auto sameRun = [&](int j, int row, int32_t v) {
        // The range test must come first, as it guards the array access. The row test keeps a run
        // from wrapping, for example from tile 8 back to tile 7.
        return j >= 0 && j < 64 && j / 8 == row && padValue[static_cast<std::size_t>(j)] == v;
    };
    // From the last marked tile back, so each run is met at its rightmost tile.
    for (int m = markedCount - 1; m >= 0; --m) {
        const int k = marked[static_cast<std::size_t>(m)];
        if (used[static_cast<std::size_t>(k)]) continue;
        engine::log::Info(std::to_string(k));
        used[static_cast<std::size_t>(k)] = true;
        const int32_t v = padValue[static_cast<std::size_t>(k)];
        const int row = k / 8;
        int left = k;
        for (int j = k - 1; sameRun(j, row, v); --j) {
            used[static_cast<std::size_t>(j)] = true;
            left = j;
        }
        int right = k;
        for (int j = k + 1; sameRun(j, row, v); ++j) {
            used[static_cast<std::size_t>(j)] = true;
            right = j;
        }
        SidePad pad;
        pad.tile = k;
        pad.row = row;
        pad.leftColumn = left % 8;
        pad.width = right - left + 1;
        // Pad values start at 1 because 0 means unmarked; colours start at 0.
        pad.color = v - 1;
        // A tile is 2 units wide and x is the middle of the run: left column 2 and width 3 give 4
        // + 3 - 8 = -1, a full row gives 0. z goes from -8 for row 0 to 6 for row 7.
        pad.localPosition = glm::vec3(static_cast<float>(2 * pad.leftColumn + pad.width - 8), 0.0f,
                                      static_cast<float>(2 * row - 8));
        out.pads.push_back(pad);
    }
    return out;
}

int SectionCount(const LevelImage& image) { return image.height() / kLevelRowsPerSection; }

// Sides lie next to each other and sections below each other: side 2 starts at column 16. The
// section must be below SectionCount.
SideColors ReadSideColors(const LevelImage& image, int section, int side) {
    return image.ReadBlock8(8 * side, kLevelRowsPerSection * section);
}

// Logs the reason and returns null on failure. Height is not checked here, so a picture with too
// few rows is returned and SectionCount gives 0 for it.
std::shared_ptr<const LevelImage> LoadLevelImage(const std::string& path, const std::string& shownName) {
    engine::image::LoadResult loaded = engine::image::LoadPng(path, kLevelImageLimits);
    const std::string what = "Level image '" + shownName + "' ";
    switch (loaded.error) {
        case engine::image::LoadError::None: break;
        case engine::image::LoadError::Missing:
            engine::log::Error(what + "is missing");
            return nullptr;
        case engine::image::LoadError::Unreadable:
            engine::log::Error(what + "cannot be read: " + loaded.detail);
            return nullptr;
        case engine::image::LoadError::NotPng:
            engine::log::Error(what + "is not a PNG file");
            return nullptr;
        case engine::image::LoadError::Corrupt:
            engine::log::Error(what + "is corrupt: " + loaded.detail);
            return nullptr;
        case engine::image::LoadError::TooLarge:
            engine::log::Error(what + "is too large: " + loaded.detail);
            return nullptr;
    }
    if (loaded.image.width() < kLevelImageWidth) {
        engine::log::Error(what + "is narrower than 32 pixels (" + std::to_string(loaded.image.width()) + ")");
        return nullptr;
    }
    return std::make_shared<const LevelImage>(std::move(loaded.image));
}

}  // namespace game
