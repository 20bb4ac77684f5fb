// A picture of a whole image level, for a designer: the four sides unrolled side by side
// (side 0, the first floor, on the left), the start at the bottom, each tile in its tone
// (holes dark, pads with a white near edge, the finish line chequered above the top), a
// run's path over it (white where it ran, yellow in the air, a ring where it jumped, a
// magenta bar where it turned onto another side, a red cross where it fell) and, on the
// right, its fuel over the length of the tunnel (the line at one tank).
//
// Tiles are square: as large as fit in kMapHeight pixels, at most 16 and at least 3 (a
// 40-section level's 320 rows get 3 px each).
#pragma once

#include <string>

#include "apps/common/RunLog.h"
#include "engine/image/image.h"
#include "game/level/LevelImage.h"

namespace host {

inline constexpr int kMapHeight = 1080;

// The map of `level`; `run` may be null (no path, no fuel).
engine::image::Image DrawLevelMap(const game::LevelImage& level, const RunLog* run);
// Draws and writes it as a PNG (atomically). False with a message.
bool WriteLevelMap(const std::string& path, const game::LevelImage& level, const RunLog* run, std::string& error);

}  // namespace host
