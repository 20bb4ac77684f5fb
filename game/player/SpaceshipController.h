// The rocket of the bonus flight. For now it takes the runner on board; the flight itself
// (burning fuel, boosting through rings, coasting to a stop) comes with the bonus flight.
#pragma once

#include "engine/core/core.h"

namespace game {

class SpaceshipController : public engine::Component {
public:
    SpaceshipController() { SkipFrameSteps(); }
    void ActivateSpaceship(engine::GameObject* newPlayer) { player_ = newPlayer; }
    engine::GameObject* player() const { return player_.get(); }

private:
    engine::Ref<engine::GameObject> player_;
};

}  // namespace game
