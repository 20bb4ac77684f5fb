/*
 * Answers the runner's first entry with bursts and a material swap on the glows, which a countdown
 * in OnFrame undoes.
 */
#include "game/level/FinishLineFX.h"

#include "engine/physics/physics.h"
#include "game/common/Tags.h"
#include "game/flow/GameController.h"

namespace game {

void FinishLineFX::OnTriggerEnter(engine::Collider& other) {
    // The same runner the finish itself answers to, and only the first time.
    const GameController* gc = GameController::instance.get();
    // An entry refused here leaves crossed_ unset, so a later one can still count.
    if (crossed_ || !gc || gc->gameOver() || !other.gameObject().CompareTag(kTagPlayer)) return;
    crossed_ = true;
    for (const auto& burst : bursts) {
        if (engine::ParticleEmitter* b = burst.get()) b->PlayBurst(burstCount);
    }
    if (!flashMaterial) return;
    for (const auto& glow : glows) {
        if (engine::MeshRenderer* g = glow.get()) {
            // Only the first glow's material is remembered, and every glow gets it back, so they
            // need to share one.
            if (!restMaterial_) restMaterial_ = g->material();
            g->SetMaterial(flashMaterial);
        }
    }
    flashLeft_ = flashSeconds;
}

void FinishLineFX::OnFrame() {
    if (flashLeft_ <= 0.0f) return;
    flashLeft_ -= engine().clock().deltaTime();
    // Passed only in the frame where the countdown runs out.
    if (flashLeft_ > 0.0f) return;
    for (const auto& glow : glows) {
        if (engine::MeshRenderer* g = glow.get(); g && restMaterial_) g->SetMaterial(restMaterial_);
    }
}

}  // namespace game
