// The interface the round controller carries: the four screens with the settings panel
// and the debug line, the input dispatcher, and the developer menu. Laid out on a
// 1080 x 1920 canvas (a phone held upright); engine/ui scales it to the screen.
//
// Element names are what tests and prismrun-sim --press use:
//   start screen   ButtonStart, ButtonSettings
//   settings       ToggleVibration, ToggleSound, ToggleColourPatterns, SliderMusic, SliderSfx,
//                  SliderShake, ButtonSettingsClose
//   game over      ButtonRestart        level complete   ButtonContinue
//   developer menu CheatUnlock0, CheatUnlock1, CheatPasswordField, CheatPasswordConfirm,
//                  CheatPasswordClose, CheatSliderTheme, CheatSliderCharacter, CheatSliderLevel,
//                  CheatSliderMarketingLevel, CheatToggleGUI, CheatRestart, CheatBanner,
//                  CheatInterstitial, CheatRewarded, CheatClose
#pragma once

#include "engine/core/core.h"

namespace game {
class CheatController;
class MenuManager;
class NotificationManager;
}  // namespace game

namespace game::prefabs {

// Under `root`: the canvas with the screens (all hidden) and the dispatcher (switched on
// by the menu manager when it starts).
MenuManager& BuildScreens(engine::Engine& e, engine::GameObject& root);
// Under `root`: the developer menu on its own canvas above the screens.
CheatController& BuildCheatMenu(engine::Engine& e, engine::GameObject& root);
// The boot scene's title card: the game's name while it loads (it goes with the scene).
engine::GameObject& BuildSplash(engine::Engine& e);
// The reminder planner of the boot scene, with the game's two reminders.
NotificationManager& BuildNotificationManager(engine::Engine& e);

}  // namespace game::prefabs
