#include "game/flow/MenuMain.h"

#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"

namespace game {

void MenuMain::OnActivated() {
    ApplyHiddenWithCheats(guiItemsToHideWithCheats);
    if (levelText) levelText->SetText("LEVEL " + std::to_string(GameData::level + 1));
    // The screen always opens on itself, never on a panel left open last round.
    if (settingsPanel) settingsPanel->SetActive(false);
}

void MenuMain::PressStart() {
    if (GameController* gc = GameController::instance.get()) gc->StartGame();
}

void MenuMain::OpenSettings() {
    if (settingsPanel) settingsPanel->SetActive(true);
}

}  // namespace game
