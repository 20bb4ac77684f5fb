// The game as a backend sees it: boot once, then one call per frame. The headless
// program, the window and the browser all drive it through Frame.
#pragma once

#include "engine/core/core.h"

namespace game {

class GameApp {
public:
    explicit GameApp(engine::Engine& engine) : engine_(engine) {}
    // Registers the scenes and asks for the boot scene "Init".
    void Boot();
    void Frame(float dt) { engine_.Step(dt); }
    // The application quits: components save what they keep.
    void Quit() { engine_.Quit(); }
    engine::Engine& engine() { return engine_; }

private:
    engine::Engine& engine_;
};

}  // namespace game
