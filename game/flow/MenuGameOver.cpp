#include "game/flow/MenuGameOver.h"

#include "game/flow/GameController.h"

namespace game {

void MenuGameOver::Restart() {
    if (GameController* gc = GameController::instance.get()) gc->ResetGame();
    gameObject().SetActive(false);
}

}  // namespace game
