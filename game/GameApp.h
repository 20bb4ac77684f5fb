// The game as a backend sees it: boot once, then one call per frame. The headless
// program, the window and the browser all drive it through Frame.
#pragma once

#include "engine/core/core.h"
#include "game/scenes/Scenes.h"

namespace game {

class GameApp {
public:
    explicit GameApp(engine::Engine& engine, SceneSettings settings = {}) : engine_(engine), settings_(std::move(settings)) {}
    // Registers the scenes and asks for the boot scene "Init".
    void Boot();
    void Frame(float dt) { engine_.Step(dt); }
    // The application quits: components save what they keep.
    void Quit() { engine_.Quit(); }
    engine::Engine& engine() { return engine_; }

private:
    engine::Engine& engine_;
    SceneSettings settings_;
};

}  // namespace game
