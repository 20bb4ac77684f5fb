// The rocket of the bonus flight: flies on at cruising speed, steered by a drag, burns
// the runner's fuel, boosts and raises the multiplier at every ring, and when the fuel is
// gone coasts to a stop and completes the round with the multiplied score.
#pragma once

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "game/common/Rotations.h"
#include "game/common/Tuning.h"

namespace game {

class SpaceshipController : public engine::Component {
public:
    engine::Ref<engine::Transform> playerCelebratePos;  // set in the scene
    engine::Ref<engine::GameObject> rocketExhaustFX;     // set in the scene
    float flySpeed = tuning::kRocketCruiseSpeed;
    static constexpr float defaultFlySpeed = tuning::kRocketCruiseSpeed;
    static constexpr float boostFlySpeed = tuning::kRocketBoostSpeed;
    glm::quat rotationDirection = kIdentityRotation;
    float rotationSpeed = tuning::kRocketTurnRate;
    bool active = false;
    glm::vec2 mousePosDown{0.0f};
    static constexpr float dragSpeed = tuning::kRocketDragDegreesPerPixel;
    static constexpr float dragDirectionX = -1.0f;
    static constexpr float dragDirectionY = 1.0f;
    float updateScoreTimer = 0.0f;
    bool runOutFuel = false;
    int32_t ringsCollected = 1;
    engine::Ref<engine::GameObject> player;

    // The runner is inside: the flight begins.
    void ActivateSpaceship(engine::GameObject* newPlayer);

protected:
    void OnStarted() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    void TurnAndMove(float dt);
    void Boost();
    void RunOutOfFuelRings(float dt);
    void BonusSectionComplete(int newMultiplier);
    void DeactivateExhaustFX();

    bool pressListening_ = false;  // false until the first flying frame has read the pointer
};

}  // namespace game
