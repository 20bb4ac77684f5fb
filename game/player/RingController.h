// A ring of the bonus flight: it counts once, when the rocket first passes it, then pulses.
#pragma once

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "game/level/LevelPieces.h"

namespace game {

class RingController : public BonusRing {
public:
    RingController() { SkipFrameSteps(); }
    engine::Ref<engine::Transform> mesh;  // the ring's model; rests at scale 1
    // The look of being passed (optional): the model drawn with flashMaterial until the
    // pulse turns back, and sparkCount sparks thrown by `sparks`, an emitter made with
    // nothing to throw. Made with the ring, so passing one allocates nothing.
    engine::Ref<engine::MeshRenderer> meshRenderer;
    engine::MaterialRef flashMaterial;
    engine::Ref<engine::ParticleEmitter> sparks;
    int sparkCount = 64;

    bool active() const { return active_; }
    void InitializeRing() override { active_ = true; }
    // Stops counting and pulses the model: up to 1.5 in 0.5 s, a 0.5 s hold, back in 0.75 s.
    void RingFX();

private:
    void Shrink();
    bool active_ = false;
    engine::MaterialRef restMaterial_;
};

}  // namespace game
