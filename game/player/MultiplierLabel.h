// The floating multiplier's text: at its start it shows the rocket's multiplier ("x3"),
// the one the ring just raised.
#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/level/LevelController.h"
#include "game/player/SpaceshipController.h"

namespace game {

class MultiplierLabel : public engine::Component {
public:
    MultiplierLabel() { SkipFrameSteps(); }
    engine::Ref<engine::ui::Text> text;

protected:
    void OnStarted() override {
        const LevelController* level = LevelController::instance.get();
        const engine::GameObject* ship = level ? level->spaceship.get() : nullptr;
        const SpaceshipController* rocket = ship ? ship->GetComponent<SpaceshipController>() : nullptr;
        std::string label = "x";
        label += std::to_string(rocket ? rocket->ringsCollected : 2);
        if (engine::ui::Text* t = text.get()) t->SetText(std::move(label));
    }
};

}  // namespace game
