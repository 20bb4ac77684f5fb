/*
 * Writes the round, the runner and the game data as keys of a JSON object the caller has already
 * opened, and presses start for scripted runs. The writers replace a missing controller or runner
 * with false and zeros, so the same keys appear whatever scene is loaded. StartScreenShows comes
 * before PressStart, which relies on the objects it has checked.
 */
#include "apps/common/RunReport.h"

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "engine/ui/ui.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"
#include "game/player/PlayerController.h"

namespace host {

void WriteRound(engine::json::Writer& w) {
    const game::GameController* gc = game::GameController::instance.get();
    w.Key("round").BeginObject();
    w.Key("gameStarted").Bool(gc && gc->gameStarted());
    w.Key("gameOver").Bool(gc && gc->gameOver());
    w.Key("bonusSectionActive").Bool(gc && gc->bonusSectionActive());
    w.Key("characterColor").Int(gc ? gc->characterColor() : 0);
    w.Key("characterScore").Int(gc ? gc->characterScore() : 0);
    w.Key("levelScore").Int(gc ? gc->levelScore() : 0);
    w.EndObject();
}

// These are static members, so they are read without a controller and show their values at the
// moment of the call.
void WriteGameData(engine::json::Writer& w) {
    using game::GameData;
    w.Key("gameData").BeginObject();
    w.Key("init").Bool(GameData::init);
    w.Key("build").Int(GameData::build);
    w.Key("saveFilePath").String(GameData::saveFilePath);
    w.Key("gifNumber").Int(GameData::gifNumber);
    w.Key("screenshotNumber").Int(GameData::screenshotNumber);
    w.Key("screenshotResolution").Int(GameData::screenshotResolution);
    w.Key("screenShake").Int(GameData::screenShake);
    w.Key("vibrationsActive").Bool(GameData::vibrationsActive);
    w.Key("soundsActive").Bool(GameData::soundsActive);
    w.Key("musicVolume").Int(GameData::musicVolume);
    w.Key("sfxVolume").Int(GameData::sfxVolume);
    w.Key("playTime").Float(GameData::playTime);
    w.Key("level").Int(GameData::level);
    w.Key("noAdsPurchased").Bool(GameData::noAdsPurchased);
    w.EndObject();
}

void WriteRunner(engine::json::Writer& w) {
    const game::LevelController* level = game::LevelController::instance.get();
    const engine::Transform* t = level ? level->player.get() : nullptr;
    // Each step passes a null on: no level gives no transform, and no transform gives no runner,
    // though a transform without the component still reports its position.
    const game::PlayerController* runner = t ? t->gameObject().GetComponent<game::PlayerController>() : nullptr;
    w.Key("runner").BeginObject();
    const glm::vec3 p = t ? t->position() : glm::vec3(0.0f);
    w.Key("position").BeginArray().Float(p.x).Float(p.y).Float(p.z).EndArray();
    w.Key("active").Bool(runner && runner->active);
    w.Key("inAir").Bool(runner && runner->inAir);
    w.Key("isInSpaceship").Bool(runner && runner->isInSpaceship);
    float yaw = t ? t->eulerAngles().y : 0.0f;
    // Brings angles over 180 below zero, so a small turn to either side reads as a small number:
    // 350 becomes -10, while 180 stays.
    if (yaw > 180.0f) yaw -= 360.0f;
    w.Key("yaw").Float(yaw);
    w.EndObject();
    w.Key("level").BeginObject();
    w.Key("turns").Int(level ? level->turnsCompleted() : 0);
    w.Key("canRotateLevel").Bool(level && level->canRotateLevel());
    w.EndObject();
}

bool StartScreenShows() {
    const game::GameController* gc = game::GameController::instance.get();
    const game::MenuManager* menus = gc ? gc->menuComp.get() : nullptr;
    // Until the controller and its menus exist the answer is false, so this can be asked after any
    // frame.
    return menus && menus->menuMain && menus->menuMain->activeInHierarchy();
}

// A tap on the start button through the interface's dispatcher, as a finger would; the
// direct call only if the dispatcher refused (it has said why in the log).
void PressStart() {
    // Call only after StartScreenShows has returned true: the controller, menuComp and menuMain
    // are used here without a check.
    const game::MenuManager* menus = game::GameController::instance->menuComp.get();
    engine::GameObject* dispatcher = menus->eventSystem.get();
    auto* system = dispatcher ? dispatcher->GetComponent<engine::ui::EventSystem>() : nullptr;
    if (system && system->Press("ButtonStart")) return;
    menus->menuMain->GetComponent<game::MenuMain>()->PressStart();
}

}  // namespace host
