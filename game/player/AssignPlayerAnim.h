// On each character model: when the model is shown, hands its animation state machine
// and its colour updater to the runner.
#pragma once

#include "engine/anim/anim.h"
#include "engine/core/core.h"
#include "game/player/CharacterColorUpdater.h"
#include "game/player/PlayerController.h"

namespace game {

class AssignPlayerAnim : public engine::Component {
public:
    AssignPlayerAnim() { SkipFrameSteps(); }
    engine::Ref<PlayerController> playerComp;
    engine::Ref<engine::Animator> animComp;
    engine::Ref<CharacterColorUpdater> colorComp;

protected:
    void OnActivated() override {
        if (PlayerController* p = playerComp.get()) {
            p->AssignAnimator(animComp.get());
            p->AssignColorComp(colorComp.get());
        }
    }
};

}  // namespace game
