#include "game/flow/MenuGameComplete.h"

#include <string>

#include "game/flow/GameController.h"

namespace game {

void MenuGameComplete::OnActivated() {
    const GameController* gc = GameController::instance.get();
    if (score && gc) score->SetText(std::to_string(gc->levelScore()));
}

void MenuGameComplete::Continue() {
    if (GameController* gc = GameController::instance.get()) gc->LoadNextLevel();
    gameObject().SetActive(false);
}

}  // namespace game
