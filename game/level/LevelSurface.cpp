#include "game/level/LevelSurface.h"

#include "game/level/ColorChanger.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/Wall.h"

namespace game {

int SolidRects(const std::array<int32_t, 64>& wallTypes, std::array<TileRect, 64>& out) {
    constexpr int kSide = tunnel::kTilesPerSide;
    std::array<bool, 64> covered{};
    int count = 0;
    for (int k = 0; k < 64; ++k) {
        const int32_t type = wallTypes[static_cast<std::size_t>(k)];
        if (covered[static_cast<std::size_t>(k)] || type == kWallHidden) continue;
        const auto joins = [&](int j) { return !covered[static_cast<std::size_t>(j)] && wallTypes[static_cast<std::size_t>(j)] == type; };
        const int column = k % kSide;
        const int row = k / kSide;
        int columns = 1;
        while (column + columns < kSide && joins(k + columns)) ++columns;
        int rows = 1;
        for (; row + rows < kSide; ++rows) {
            bool whole = true;
            for (int c = 0; c < columns && whole; ++c) whole = joins(k + kSide * rows + c);
            if (!whole) break;
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) covered[static_cast<std::size_t>(k + kSide * r + c)] = true;
        }
        out[static_cast<std::size_t>(count++)] = TileRect{k, columns, rows};
    }
    return count;
}

void LevelSurface::LaySolids(const std::array<int32_t, 64>& wallTypes) {
    std::array<TileRect, 64> rects;
    const int count = SolidRects(wallTypes, rects);
    // The plates already laid, by the tile that carries them, for reuse.
    std::array<engine::BoxCollider*, 64> laid{};
    for (const Plate& p : solids_) {
        if (engine::BoxCollider* box = p.box.get()) laid[static_cast<std::size_t>(p.tile)] = box;
    }
    solids_.clear();
    solids_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TileRect& rect = rects[static_cast<std::size_t>(i)];
        Wall* tile = static_cast<std::size_t>(rect.first) < tiles.size() ? tiles[static_cast<std::size_t>(rect.first)].get() : nullptr;
        if (!tile) continue;
        // In the first tile's frame: the plate reaches over the rectangle, behind the surface.
        const float across = static_cast<float>(rect.columns) * tunnel::kTileSize;
        const float along = static_cast<float>(rect.rows) * tunnel::kTileSize;
        const glm::vec3 centre((across - tunnel::kTileSize) * 0.5f, -tunnel::kPieceThickness * 0.5f, (along - tunnel::kTileSize) * 0.5f);
        const glm::vec3 size(across, tunnel::kPieceThickness, along);
        engine::BoxCollider* box = laid[static_cast<std::size_t>(rect.first)];
        laid[static_cast<std::size_t>(rect.first)] = nullptr;
        if (box) {
            if (box->centre() != centre) box->SetCentre(centre);
            if (box->size() != size) box->SetSize(size);
        } else {
            box = &tile->gameObject().AddComponent<engine::BoxCollider>(size, centre);
        }
        solids_.push_back(Plate{box, rect.first});
    }
    for (engine::BoxCollider* box : laid) {
        if (box) engine().Destroy(*box);
    }
}

void LevelSurface::InsertColorData(const SideColors& colorData) {
    const SideDecode decoded = DecodeSide(colorData);
    for (std::size_t k = 0; k < tiles.size() && k < decoded.wallTypes.size(); ++k) {
        if (Wall* tile = tiles[k].get()) tile->UpdateWallType(decoded.wallTypes[k], true);
    }
    LaySolids(decoded.wallTypes);
    if (!colorChangerTemplate) return;
    for (const SidePad& pad : decoded.pads) {
        engine::GameObject& copy = engine().Instantiate(colorChangerTemplate, &transform());
        copy.transform().SetLocalPosition(pad.localPosition);
        if (ColorChanger* changer = copy.GetComponentInChildren<ColorChanger>()) {
            changer->SetNewColorChanger(pad.color, static_cast<float>(pad.width));
        }
        pads_.push_back(PadRecord{pad.row, pad.leftColumn, pad.width, pad.color});
    }
}

}  // namespace game
