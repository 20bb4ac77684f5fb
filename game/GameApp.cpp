/*
 * Applies the looks and registers the scenes before asking for the first one.
 */
#include "game/GameApp.h"

#include "game/scenes/Looks.h"
#include "game/scenes/Scenes.h"

namespace game {

void GameApp::Boot() {
    looks::Apply(engine_);
    RegisterScenes(engine_, settings_);
    engine_.LoadScene(kSceneInit);
}

}  // namespace game
