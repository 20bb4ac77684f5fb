// One side of an image section: its 64 tiles and the pads its pixels place.
//
// A level has ten thousand tiles, so a tile is only its object, tagged "Wall", and its
// `Wall`. What the tiles are made of is laid per side, one plate per rectangle of tiles of
// one wall type, on the rectangle's first tile (its lowest tile number): the solid box the
// runner stands on, the contact volume above it and the box that draws it, with a border
// every tile. Every tile of the rectangle has that contact volume as its `colliderComp`
// and that box as its one mesh, so a ray that meets a plate, and a contact with one, find
// a tile of the plate's type, and nothing lies under a hole (type -1). Most sides are a
// handful of rectangles. The plates follow the types the surface last laid out (the
// template's all-type-0 side, then the pixels); image tiles keep those for the level.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/level/LevelImage.h"

namespace game {

class Wall;

class LevelSurface : public engine::Component {
public:
    LevelSurface() { SkipFrameSteps(); }
    engine::Template colorChangerTemplate;  // one pad; its ColorChanger on the root or below
    std::vector<engine::Ref<Wall>> tiles;    // tile k at column k mod 8, row k div 8

    void InsertColorData(const SideColors& colorData);

    // Lays the plates for these types (tile k's at index k): one per rectangle of one type,
    // none under a hole, and points every tile at its plate (a hole at none). Plates already
    // laid are reshaped where their tile still starts a rectangle and removed where it does
    // not. Looks and contact volumes are the tiles' types' to set (UpdateWallType).
    void LayPlates(const std::array<int32_t, 64>& wallTypes);
    struct Plate {
        engine::Ref<engine::BoxCollider> solid;
        engine::Ref<engine::BoxCollider> contact;
        engine::Ref<engine::MeshRenderer> look;
        int tile = 0;  // the tile whose object carries it
    };
    // The plates, for tools and tests.
    const engine::PoolVector<Plate>& plates() const { return plates_; }

    struct PadRecord {
        int row = 0;
        int column = 0;  // the run's leftmost column
        int width = 0;
        int color = 0;
    };
    // The pads this surface placed, in creation order; for tools.
    const std::vector<PadRecord>& padsCreated() const { return pads_; }

private:
    engine::PoolVector<Plate> plates_;
    std::array<int8_t, 64> plateOf_{};  // each tile's plate in plates_ as last laid, -1 for none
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
