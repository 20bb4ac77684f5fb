#include "game/GameApp.h"

#include "game/scenes/Scenes.h"

namespace game {

void GameApp::Boot() {
    RegisterScenes(engine_, settings_);
    engine_.LoadScene(kSceneInit);
}

}  // namespace game
