#include "game/level/LevelSurface.h"

#include "game/level/ColorChanger.h"
#include "game/level/Wall.h"

namespace game {

void LevelSurface::InsertColorData(const SideColors& colorData) {
    const SideDecode decoded = DecodeSide(colorData);
    for (std::size_t k = 0; k < tiles.size() && k < decoded.wallTypes.size(); ++k) {
        if (Wall* tile = tiles[k].get()) tile->UpdateWallType(decoded.wallTypes[k], true);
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
