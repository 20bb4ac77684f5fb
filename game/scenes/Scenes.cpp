#include "game/scenes/Scenes.h"

namespace game {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kSceneInit, [](engine::Engine&) {});
    engine.RegisterScene(kSceneLevel, [](engine::Engine&) {});
}

}  // namespace game
