// One side of an image section: its 64 tiles and the pads its pixels place.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "game/level/LevelImage.h"

namespace game {

class Wall;

class LevelSurface : public engine::Component {
public:
    LevelSurface() { SkipFrameSteps(); }
    engine::Template colorChangerTemplate;  // one pad; its ColorChanger on the root or below
    std::vector<engine::Ref<Wall>> tiles;    // tile k at column k mod 8, row k div 8

    void InsertColorData(const SideColors& colorData);

    struct PadRecord {
        int row = 0;
        int column = 0;  // the run's leftmost column
        int width = 0;
        int color = 0;
    };
    // The pads this surface placed, in creation order; for tools.
    const std::vector<PadRecord>& padsCreated() const { return pads_; }

private:
    std::vector<PadRecord> pads_;
};

}  // namespace game
