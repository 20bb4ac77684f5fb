#include "game/flow/MenuManager.h"

#include "game/flow/GameController.h"

namespace game {

void MenuManager::DisableGUI() {
    for (const auto* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) {
        if (*screen) (*screen)->SetActive(false);
    }
}

void MenuManager::SetLevelScore() {
    if (GameController* gc = GameController::instance.get()) levelScoreShown_ = gc->levelScore();
}

void MenuManager::SetCharacterScore() {
    if (GameController* gc = GameController::instance.get()) fuelShown_ = gc->characterScore();
}

void MenuManager::SetColor() {
    if (GameController* gc = GameController::instance.get()) colorShown_ = gc->characterColor();
}

std::string MenuManager::ActiveScreen() const {
    for (const auto* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) {
        if (*screen && (*screen)->activeInHierarchy()) return (*screen)->name();
    }
    return "";
}

void MenuMain::PressStart() {
    if (GameController* gc = GameController::instance.get()) gc->StartGame();
}

}  // namespace game
