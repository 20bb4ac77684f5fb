// On each character model: shows the model's parts of one colour and hides the others.
#pragma once

#include <array>
#include <vector>

#include "engine/core/core.h"
#include "game/common/Colors.h"

namespace game {

class CharacterColorUpdater : public engine::Component {
public:
    CharacterColorUpdater() { SkipFrameSteps(); }
    std::vector<engine::Ref<engine::GameObject>> blueObjects;
    std::vector<engine::Ref<engine::GameObject>> redObjects;
    std::vector<engine::Ref<engine::GameObject>> greenObjects;

    void UpdateColors(int newColor);
    // The part lists by colour index (a colour without its list does not compile).
    std::array<std::vector<engine::Ref<engine::GameObject>>*, kColorCount> PartsByColor() {
        return std::to_array({&blueObjects, &redObjects, &greenObjects});
    }
};

}  // namespace game
