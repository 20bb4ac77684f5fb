#include "game/flow/MenuManager.h"

#include "game/flow/MenuGameplay.h"

namespace game {

void MenuManager::OnStarted() {
    if (eventSystem) eventSystem->SetActive(true);
}

void MenuManager::DisableGUI() {
    for (const auto* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) {
        if (*screen) (*screen)->SetActive(false);
    }
}

void MenuManager::SetDebugMessage(const std::string& newMessage) {
    if (debugText) debugText->SetText(newMessage);
}

void MenuManager::SetLevelProgress(float newProgress) {
    if (guiGameplayComp) guiGameplayComp->UpdateLevelProgress(newProgress);
}

void MenuManager::SetLevelScore() {
    if (guiGameplayComp) guiGameplayComp->UpdateLevelScore();
}

void MenuManager::SetCharacterScore() {
    if (guiGameplayComp) guiGameplayComp->UpdateFuel();
}

void MenuManager::SetColor() {
    if (guiGameplayComp) guiGameplayComp->SetColor();
}

std::string MenuManager::ActiveScreen() const {
    for (const auto* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) {
        if (*screen && (*screen)->activeInHierarchy()) return (*screen)->name();
    }
    return "";
}

}  // namespace game
