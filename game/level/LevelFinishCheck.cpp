/*
 * Reacts to the player entering the trigger while the game is not over: starts the bonus section,
 * plays the finish sound, sends the runner to the spaceship and eases the fog's end distance to
 * 250 over one second.
 */
#include "game/level/LevelFinishCheck.h"

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "game/common/Tags.h"
#include "game/flow/GameController.h"
#include "game/level/LevelController.h"
#include "game/level/LevelPieces.h"
#include "game/presentation/tween/Tween.h"

namespace game {

void LevelFinishCheck::OnTriggerEnter(engine::Collider& other) {
    GameController* gc = GameController::instance.get();
    if (!gc || gc->gameOver()) return;
    engine::GameObject& runner = other.gameObject();
    if (!runner.CompareTag(kTagPlayer)) return;
    gc->StartBonusSection();
    engine::audio::PlayAt("finish", runner.transform().position());
    if (TunnelRunner* pc = runner.GetComponent<TunnelRunner>()) {
        LevelController* level = LevelController::instance.get();
        pc->JumpToSpaceship(level ? level->spaceship.get() : nullptr);
    }
    // The update callback holds this pointer and not the component, so the fog settings must
    // outlive the tween.
    engine::FogSettings* fog = &engine().fog();
    Zentrik::Tween::Create()
        ->SetStart(fog->end)
        .SetEnd(250.0f)
        .SetTime(1.0f)
        .SetEase(Zentrik::Tween::Ease::Linear)
        .SetOnUpdate([fog](float v, float) { fog->end = v; });
}

}  // namespace game
