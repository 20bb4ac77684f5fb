#include "game/level/LevelSurface.h"

#include <algorithm>

#include "game/level/ColorChanger.h"
#include "game/level/TunnelGeometry.h"
#include "game/level/Wall.h"

namespace game {
namespace {

// A plate's box: the one already laid, reshaped only in what changed (each change files it
// again in the physics), or a new one on its carrier.
engine::Ref<engine::BoxCollider> FitBox(engine::Ref<engine::BoxCollider> box, engine::GameObject& carrier, glm::vec3 size,
                                        glm::vec3 centre, bool trigger) {
    engine::BoxCollider* b = box.get();
    if (!b) return carrier.AddComponent<engine::BoxCollider>(size, centre, trigger);
    if (b->centre() != centre) b->SetCentre(centre);
    if (b->size() != size) b->SetSize(size);
    return box;
}

}  // namespace

int SolidRects(const std::array<int32_t, 64>& wallTypes, std::array<TileRect, 64>& out) {
    constexpr int kSide = tunnel::kTilesPerSide;
    // A side of one type (every template's side before its pixels come, and many after) is
    // one rectangle: the greedy search below would find the same.
    if (wallTypes[0] != kWallHidden && std::all_of(wallTypes.begin(), wallTypes.end(), [&](int32_t t) { return t == wallTypes[0]; })) {
        out[0] = TileRect{0, kSide, kSide};
        return 1;
    }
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

void LevelSurface::LayPlates(const std::array<int32_t, 64>& wallTypes) {
    std::array<TileRect, 64> rects;
    const int count = SolidRects(wallTypes, rects);
    // The plates already laid, by the tile that carries them, for reuse (-1: none).
    engine::PoolVector<Plate> laid;
    laid.swap(plates_);
    std::array<int8_t, 64> laidAt;
    laidAt.fill(-1);
    for (std::size_t i = 0; i < laid.size(); ++i) laidAt[static_cast<std::size_t>(laid[i].tile)] = static_cast<int8_t>(i);
    std::array<int8_t, 64>& plateOf = plateOf_;
    plateOf.fill(-1);
    plates_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TileRect& rect = rects[static_cast<std::size_t>(i)];
        Wall* first = static_cast<std::size_t>(rect.first) < tiles.size() ? tiles[static_cast<std::size_t>(rect.first)].get() : nullptr;
        if (!first) continue;
        // In the first tile's frame: the plate reaches over the rectangle, behind the
        // surface; its contact volume over the same footprint, just above it.
        const float across = static_cast<float>(rect.columns) * tunnel::kTileSize;
        const float along = static_cast<float>(rect.rows) * tunnel::kTileSize;
        const glm::vec3 middle((across - tunnel::kTileSize) * 0.5f, 0.0f, (along - tunnel::kTileSize) * 0.5f);
        const glm::vec3 centre = middle + glm::vec3(0.0f, -tunnel::kPieceThickness * 0.5f, 0.0f);
        const glm::vec3 size(across, tunnel::kPieceThickness, along);
        const glm::vec3 contactCentre = middle + glm::vec3(0.0f, (tunnel::kContactAbove - tunnel::kContactBelow) * 0.5f, 0.0f);
        const glm::vec3 contactSize(across, tunnel::kContactAbove + tunnel::kContactBelow, along);
        Plate plate;
        if (const int8_t at = laidAt[static_cast<std::size_t>(rect.first)]; at >= 0) {
            plate = laid[static_cast<std::size_t>(at)];
            laid[static_cast<std::size_t>(at)] = Plate{};  // kept: not to be removed below
        }
        plate.tile = rect.first;
        engine::GameObject& carrier = first->gameObject();
        plate.solid = FitBox(plate.solid, carrier, size, centre, false);
        plate.contact = FitBox(plate.contact, carrier, contactSize, contactCentre, true);
        engine::MeshRenderer* look = plate.look.get();
        if (!look) {
            look = &carrier.AddComponent<engine::MeshRenderer>();
            look->tilePitch = tunnel::kTileSize;
            // A new plate starts with its type's look, as a new tile would.
            const int32_t type = wallTypes[static_cast<std::size_t>(rect.first)];
            if (type >= 0 && static_cast<std::size_t>(type) < first->materials.size()) look->SetMaterial(first->materials[static_cast<std::size_t>(type)]);
            plate.look = *look;
        }
        look->offset = centre;
        look->size = size;
        for (int r = 0; r < rect.rows; ++r) {
            for (int c = 0; c < rect.columns; ++c) plateOf[static_cast<std::size_t>(rect.first + tunnel::kTilesPerSide * r + c)] = static_cast<int8_t>(plates_.size());
        }
        plates_.push_back(plate);
    }
    // Each tile touched once: ten thousand of them are far apart in memory.
    for (std::size_t k = 0; k < tiles.size() && k < plateOf.size(); ++k) {
        Wall* w = tiles[k].get();
        if (!w) continue;
        if (plateOf[k] < 0) {
            w->colliderComp = {};
            w->meshes.clear();
            continue;
        }
        const Plate& plate = plates_[static_cast<std::size_t>(plateOf[k])];
        w->colliderComp = plate.contact;
        if (w->meshes.size() == 1) {
            w->meshes[0] = plate.look;
        } else {
            w->meshes.clear();
            w->meshes.push_back(plate.look);
        }
    }
    for (const Plate& gone : laid) {
        if (engine::BoxCollider* c = gone.solid.get()) engine().Destroy(*c);
        if (engine::BoxCollider* c = gone.contact.get()) engine().Destroy(*c);
        if (engine::MeshRenderer* m = gone.look.get()) engine().Destroy(*m);
    }
}

void LevelSurface::InsertColorData(const SideColors& colorData) {
    const SideDecode decoded = DecodeSide(colorData);
    // The plates first: each tile's type then sets its plate's look and contact volume.
    LayPlates(decoded.wallTypes);
    // A plate's tiles share its look and contact volume: the first one typed sets them.
    std::array<const Wall*, 64> typedFirst{};
    for (std::size_t k = 0; k < tiles.size() && k < decoded.wallTypes.size(); ++k) {
        Wall* tile = tiles[k].get();
        if (!tile) continue;
        const int8_t plate = plateOf_[k];
        if (plate >= 0 && typedFirst[static_cast<std::size_t>(plate)]) {
            tile->UpdateWallTypeAs(*typedFirst[static_cast<std::size_t>(plate)], decoded.wallTypes[k]);
            continue;
        }
        tile->UpdateWallType(decoded.wallTypes[k], true);
        if (plate >= 0) typedFirst[static_cast<std::size_t>(plate)] = tile;
    }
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
