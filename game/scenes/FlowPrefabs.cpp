#include "game/scenes/FlowPrefabs.h"

#include "game/devtools/CheatController.h"
#include "game/flow/DestroyTimer.h"
#include "game/flow/DontDestroy.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuManager.h"
#include "game/presentation/tween/TweenManager.h"
#include "game/scenes/Layers.h"

namespace game::prefabs {
namespace {

engine::Template EffectTemplate(const char* name, float lifetime) {
    return engine::Template{name, [name, lifetime](engine::Engine& e) -> engine::GameObject& {
                                engine::GameObject& root = e.CreateObject(name);
                                root.AddComponent<DestroyTimer>().timer = lifetime;
                                return root;
                            }};
}

}  // namespace

engine::Template CloudFx() { return EffectTemplate("FX Cloud", 1.0f); }
engine::Template ConfettiBurstFx() { return EffectTemplate("FX Confetti Burst", 3.0f); }
engine::Template MultiplierFx() { return EffectTemplate("FX Multiplier", 1.5f); }

engine::GameObject& BuildGameController(engine::Engine& e) {
    engine::GameObject& root = e.CreateObject("GameController");
    root.AddComponent<DontDestroy>();

    // Screens: all start hidden; the controller shows the right one.
    engine::GameObject& canvas = e.CreateObject("Canvas", &root.transform());
    engine::GameObject& menuMain = e.CreateObject("MenuMain", &canvas.transform());
    menuMain.AddComponent<MenuMain>();
    engine::GameObject& menuGameplay = e.CreateObject("MenuGameplay", &canvas.transform());
    engine::GameObject& menuGameOver = e.CreateObject("MenuGameOver", &canvas.transform());
    engine::GameObject& menuGameComplete = e.CreateObject("MenuGameComplete", &canvas.transform());
    for (engine::GameObject* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) screen->SetActive(false);

    MenuManager& menus = canvas.AddComponent<MenuManager>();
    menus.menuMain = menuMain;
    menus.menuGameplay = menuGameplay;
    menus.menuGameOver = menuGameOver;
    menus.menuGameComplete = menuGameComplete;

    engine::GameObject& cheats = e.CreateObject("CheatMenu", &root.transform());
    CheatController& cheat = cheats.AddComponent<CheatController>();

    GameController& gc = root.AddComponent<GameController>();
    gc.cheatComp = cheat;
    gc.menuComp = menus;
    gc.layerMaskSolid = layers::Mask(layers::kSolid);
    gc.layerMaskCharacter = layers::Mask(layers::kCharacter);
    gc.fxCloud = CloudFx();
    gc.fxConfettiBurst = ConfettiBurstFx();
    gc.fxMultiplier = MultiplierFx();
    return root;
}

engine::GameObject& BuildTweenManager(engine::Engine& e) {
    engine::GameObject& root = e.CreateObject("TweenManager");
    root.AddComponent<Zentrik::TweenManager>();
    return root;
}

}  // namespace game::prefabs
