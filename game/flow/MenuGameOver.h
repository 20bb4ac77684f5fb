// The game-over screen: its button reloads the scene for another try.
#pragma once

#include "engine/core/core.h"

namespace game {

class MenuGameOver : public engine::Component {
public:
    MenuGameOver() { SkipFrameSteps(); }
    void Restart();
};

}  // namespace game
