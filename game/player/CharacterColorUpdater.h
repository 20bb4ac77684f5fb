// On each character model: shows the model's parts of one colour and hides the others.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace game {

class CharacterColorUpdater : public engine::Component {
public:
    CharacterColorUpdater() { SkipFrameSteps(); }
    std::vector<engine::Ref<engine::GameObject>> blueObjects;
    std::vector<engine::Ref<engine::GameObject>> redObjects;
    std::vector<engine::Ref<engine::GameObject>> greenObjects;

    void UpdateColors(int newColor);
};

}  // namespace game
