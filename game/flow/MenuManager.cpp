/*
 * Works on all four screens through one list of references, where an unset one is skipped.
 */
#include "game/flow/MenuManager.h"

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

std::string MenuManager::ActiveScreen() const {
    // If several screens are active at once, the earliest in this list gives its name.
    for (const auto* screen : {&menuMain, &menuGameplay, &menuGameOver, &menuGameComplete}) {
        if (*screen && (*screen)->activeInHierarchy()) return (*screen)->name();
    }
    return "";
}

}  // namespace game
