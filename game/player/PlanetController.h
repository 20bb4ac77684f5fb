// A landing planet of the bonus flight: a multiplier and a size. Its look and label come
// with the bonus flight.
#pragma once

#include "engine/core/core.h"

namespace game {

class PlanetController : public engine::Component {
public:
    PlanetController() { SkipFrameSteps(); }
    void InitializePlanet(int newMultiplier, float newScale) {
        multiplier_ = newMultiplier;
        transform().SetLocalScale(glm::vec3(newScale));
    }
    int multiplier() const { return multiplier_; }

private:
    int multiplier_ = 0;
};

}  // namespace game
