// One side of an image section: its 64 tiles and the pads its pixels place.
//
// What the runner stands on: the tiles' solid plates are laid per side, not per tile.
// Each rectangle of tiles of one wall type gets one box, on the rectangle's first tile
// (its lowest tile number), so a ray that meets the plate finds a tile of that type, and a
// hole (type -1) is never under a plate. A level has ten thousand tiles; most sides are a
// handful of rectangles. The plates follow the types the surface last laid out (the
// template's all-type-0 side, then the pixels); image tiles keep those for the level.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/level/LevelImage.h"

namespace game {

class Wall;

class LevelSurface : public engine::Component {
public:
    LevelSurface() { SkipFrameSteps(); }
    engine::Template colorChangerTemplate;  // one pad; its ColorChanger on the root or below
    std::vector<engine::Ref<Wall>> tiles;    // tile k at column k mod 8, row k div 8

    void InsertColorData(const SideColors& colorData);

    // Lays the solid plates under the tiles for these types (tile k's at index k): one box
    // per rectangle of one type, none under a hole. Boxes already laid are reshaped where
    // their tile still starts a rectangle and removed where it does not.
    void LaySolids(const std::array<int32_t, 64>& wallTypes);
    struct Plate {
        engine::Ref<engine::BoxCollider> box;
        int tile = 0;  // the tile whose object carries it
    };
    // The plates, for tools and tests.
    const engine::PoolVector<Plate>& solids() const { return solids_; }

    struct PadRecord {
        int row = 0;
        int column = 0;  // the run's leftmost column
        int width = 0;
        int color = 0;
    };
    // The pads this surface placed, in creation order; for tools.
    const std::vector<PadRecord>& padsCreated() const { return pads_; }

private:
    engine::PoolVector<Plate> solids_;
    std::vector<PadRecord> pads_;
};

// A rectangle of tiles of one wall type in a side's 8 x 8 grid.
struct TileRect {
    int first = 0;  // its lowest tile number (bottom-left), where its plate sits
    int columns = 1;
    int rows = 1;
};
// The rectangles covering every tile that is not a hole, each of one type, found greedily
// from tile 0: widest first along its row, then as many rows up as keep the same span.
// Writes them to `out` and returns how many (at most 64).
int SolidRects(const std::array<int32_t, 64>& wallTypes, std::array<TileRect, 64>& out);

}  // namespace game
