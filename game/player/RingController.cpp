/*
 * Gives a passed ring its one-time pulse. RingFX clears the active flag before anything else, so a
 * second call does nothing until InitializeRing arms the ring again, and its growing tween hands
 * over to Shrink on completion. Both tweens run on after the call that made them, so their
 * callbacks hold a Ref and test it each time.
 */
#include "game/player/RingController.h"

#include "game/presentation/tween/Tween.h"

namespace game {

void RingController::RingFX() {
    if (!active_) return;
    active_ = false;
    if (engine::MeshRenderer* r = meshRenderer.get(); r && flashMaterial) {
        // Kept before the swap, since Shrink has no other record of the look to put back.
        restMaterial_ = r->material();
        r->SetMaterial(flashMaterial);
    }
    if (engine::ParticleEmitter* s = sparks.get()) s->PlayBurst(sparkCount);
    engine::Ref<RingController> self(this);
    Zentrik::Tween::Create()
        ->SetStart(1.0f)
        .SetEnd(1.5f)
        .SetTime(0.5f)
        .SetEase(Zentrik::Tween::Ease::Linear)
        .SetOnUpdate([self](float v, float) {
            if (RingController* r = self.get(); r && r->mesh) r->mesh->SetLocalScale(glm::vec3(v));
        })
        .SetOnComplete([self] {
            if (RingController* r = self.get()) r->Shrink();
        });
}

void RingController::Shrink() {
    if (engine::MeshRenderer* r = meshRenderer.get(); r && restMaterial_) r->SetMaterial(restMaterial_);
    engine::Ref<RingController> self(this);
    // Starting from the present scale avoids a jump; 1.5 only stands in when there is no model.
    const float from = mesh ? mesh->localScale().x : 1.5f;
    Zentrik::Tween::Create()
        ->SetDelay(0.5f)
        .SetStart(from)
        .SetEnd(1.0f)
        .SetTime(0.75f)
        .SetEase(Zentrik::Tween::Ease::Linear)
        .SetOnUpdate([self](float v, float) {
            if (RingController* r = self.get(); r && r->mesh) r->mesh->SetLocalScale(glm::vec3(v));
        });
}

}  // namespace game
