// Templates of the tunnel: sections, wall pieces, gates and pads. Assembled like an
// editor's prefabs, from the tunnel's dimensions in game/level/TunnelGeometry.h. The
// rocket, rings and planets are in BonusPrefabs.h.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/scenes/BonusPrefabs.h"

namespace game::prefabs {

// Generated sections, 30 long, spanning local z 0..30.
engine::Template SectionSolid();   // a full plate on every side, listed in preAssignedWalls
engine::Template SectionBlank();   // empty anchors, filled by ChooseRandomWalls
engine::Template SectionFinish();  // a solid section with the finish line at its far end
// Image sections, 16 long, centred on their position, 8 x 8 tiles per side.
engine::Template SectionGrid();
engine::Template SectionGridFinish();  // the last image section, with the finish line

// The wall-piece shapes the generator picks from (index = shape number).
std::vector<engine::Template> WallPieces();
// A piece's solid parts as rectangles across (x) and along (z) its side, for tools and tests.
struct Rect {
    float x0, x1, z0, z1;
};
const std::vector<std::vector<Rect>>& WallPieceShapes();

engine::Template ColorChangerGate();  // two pads side by side across a side
engine::Template ColorChangerPad();   // one pad, for image levels

}  // namespace game::prefabs
