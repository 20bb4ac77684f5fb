// What the tunnel asks of the pieces it carries or places that belong to the room above it
// (player/): the runner it turns, and the rings and planets of the bonus flight it lays out.
// Each is a component the player's classes implement; the tunnel finds it on the object
// with GetComponent, as it would the class itself.
#pragma once

#include "engine/core/core.h"

namespace game {

class TunnelRunner : public engine::Component {
public:
    // Called by the tunnel when a quarter turn has finished.
    virtual void AfterRotate() = 0;
    // The runner crossed the finish: it flies into this rocket.
    virtual void JumpToSpaceship(engine::GameObject* newSpaceship) = 0;
};

class BonusRing : public engine::Component {
public:
    // Counts from now on; called as soon as the ring is placed.
    virtual void InitializeRing() = 0;
};

class BonusPlanet : public engine::Component {
public:
    // Sets the multiplier and the size once, as soon as the planet is placed.
    virtual void InitializePlanet(int newMultiplier, float newScale) = 0;
};

}  // namespace game
