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

bool ParseLevelMode(std::string_view text, LevelMode& out) {
    if (text == "generator") out = LevelMode::Generator;
    else if (text == "image") out = LevelMode::Image;
    else if (text == "placed") out = LevelMode::Placed;
    else return false;
    return true;
}

const char* LevelModeName(LevelMode mode) {
    switch (mode) {
        case LevelMode::Generator: return "generator";
        case LevelMode::Image: return "image";
        case LevelMode::Placed: return "placed";
    }
    return "generator";
}

void RegisterScenes(engine::Engine& engine, const SceneSettings&) {
    engine.RegisterScene(kSceneInit, BuildInitScene);
    engine.RegisterScene(kSceneLevel, BuildLevelScene);
}

}  // namespace game
