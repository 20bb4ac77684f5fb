#include "game/scenes/Scenes.h"

#include "game/flow/Init.h"
#include "game/scenes/FlowPrefabs.h"

namespace game {
namespace {

// "Init": the boot. The controller, its screens and the tween manager are made here and
// kept for the whole run.
void BuildInitScene(engine::Engine& e) {
    prefabs::BuildTweenManager(e);
    prefabs::BuildGameController(e);
    e.CreateObject("Init").AddComponent<Init>();
}

// "LevelTexture": the game scene. It carries its own controller and tween manager so it
// also runs on its own; coming from "Init" these copies give way to the kept ones.
void BuildLevelScene(engine::Engine& e) {
    prefabs::BuildTweenManager(e);
    prefabs::BuildGameController(e);
}

}  // namespace

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kSceneInit, BuildInitScene);
    engine.RegisterScene(kSceneLevel, BuildLevelScene);
}

}  // namespace game
