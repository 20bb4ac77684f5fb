// The finish line's answer to the runner crossing it: its glowing edges flash white and
// confetti bursts from the band on every side, whichever of them is the floor now. A look
// only: it reads the round state and changes nothing of it. Everything it shows is made
// with the level (the bursts' emitters run from the start with nothing to throw until the
// crossing hands them burstCount), so crossing allocates nothing.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace game {

class FinishLineFX : public engine::Component {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> glows;  // drawn with flashMaterial for flashSeconds
    engine::MaterialRef flashMaterial;
    std::vector<engine::Ref<engine::ParticleEmitter>> bursts;
    int burstCount = 36;  // particles each burst throws
    float flashSeconds = 0.45f;

    bool crossed() const { return crossed_; }

protected:
    void OnTriggerEnter(engine::Collider& other) override;
    void OnFrame() override;

private:
    bool crossed_ = false;
    float flashLeft_ = 0.0f;
    engine::MaterialRef restMaterial_;
};

}  // namespace game
