#include "game/player/PlayerController.h"

#include "game/level/LevelController.h"

namespace game {

void PlayerController::OnStarted() {
    // The tunnel pivots on this runner and reports its turns back to it.
    if (LevelController* level = LevelController::instance.get()) level->AssignPlayer(&transform());
}

}  // namespace game
