// The runner: waits, starts 0.1 s after the round starts, runs forward, steers by a
// horizontal drag, jumps on release (coyote time, jump buffer), asks the tunnel for a
// quarter turn at a side wall, earns and burns fuel on the walls, takes a pad's colour,
// falls out of gaps, and after the finish flies into the rocket.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/anim/anim.h"
#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/common/Rotations.h"
#include "game/common/Tuning.h"
#include "game/level/LevelPieces.h"
#include "game/player/CharacterColorUpdater.h"

namespace game {

class Wall;

class PlayerController : public TunnelRunner {
public:
    engine::Ref<engine::Animator> animComp;
    engine::Ref<engine::CharacterMover> charComp;
    std::vector<engine::Ref<engine::GameObject>> characters;
    std::vector<engine::Ref<engine::ui::Image>> fuelGauges;
    glm::vec3 moveDirection{0.0f, 0.0f, 1.0f};
    float ySpeed = 0.0f;
    bool inAir = false;
    float moveSpeed = tuning::kRunnerForwardSpeed;
    float jumpSpeed = tuning::kRunnerJumpSpeed;
    float gravity = tuning::kRunnerGravity;
    float coyoteTimer = 0.0f;
    static constexpr float maxCoyoteTimer = tuning::kRunnerCoyoteTimeSeconds;
    float jumpAgainTimer = 0.0f;
    static constexpr float maxJumpAgainTimer = tuning::kRunnerJumpBufferSeconds;
    glm::quat rotationDirection = kIdentityRotation;
    float rotationSpeed = 0.0f;
    float rotationSpeedGround = tuning::kRunnerTurnRateHeld;
    float rotationSpeedJump = tuning::kRunnerTurnRateReleased;
    int32_t gravityHash = 0;
    bool active = false;
    glm::vec2 mousePosDown{0.0f};
    static constexpr float dragSpeed = tuning::kRunnerDragDegreesPerPixel;
    static constexpr float dragDirection = -1.0f;
    float updateScoreTimer = 0.0f;
    int32_t scoreCache = 0;
    bool isInSpaceship = false;
    engine::Ref<engine::Transform> spaceship;
    engine::Ref<engine::Renderer> currentRenderer;
    std::vector<engine::MaterialRef> currentMaterials;
    std::vector<engine::MaterialPropertyBlock> materialPropertyBlocks;
    engine::Ref<CharacterColorUpdater> colorComp;

    // Called by the tunnel when a quarter turn has finished.
    void AfterRotate() override;
    void AssignAnimator(engine::Animator* newAnim) { animComp = newAnim; }
    void AssignColorComp(CharacterColorUpdater* newColorComp) { colorComp = newColorComp; }
    // The runner crossed the finish: it flies into this rocket.
    void JumpToSpaceship(engine::GameObject* newSpaceship) override;
    // Shows a colour index on the active model, its colour parts and the fuel gauges.
    void SwapMaterialColor(int color);

    // The per-frame update's pieces, public for tests.
    void UpdateTimers(float dt);
    void DoScoreTimer();
    void UpdateFuelGauge();

protected:
    void OnActivated() override;
    void OnStarted() override;
    void OnFrame() override;
    void OnDeactivated() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

private:
    void ResetPlayer();
    void PrepareColorOverride();
    void Jump();
    void Turn(float dt);
    void Shake(float seconds);
    void UpdatePose(float dt);
    void SetPoseScale(glm::vec3 scale);
    void DelayActive();
    void CheckAnimationAfterRotation();
    void StartPlayerUpdate();
    void RunningUpdate(float dt);
    void FlyToSpaceship(float dt);
    void WallProbes();
    void GetInsideSpaceship(engine::GameObject& newSpaceship);
    void OnStartGame();
    void OnRestartGame() {}
    void OnGameOver();
    void OnGameComplete();
    void SetTrigger(const char* name);
    int CheatCharacter() const;
    const Wall* WallOf(engine::Collider& other);

    int playerUpdate_ = 0;  // the dust-cloud sequence
    bool pressListening_ = false;  // false until the first running frame has read the pointer
    float squashTimer_ = 0.0f;     // the landing's squash, seconds left
    float stretchTimer_ = 0.0f;    // the take-off's stretch, seconds left
    // The walls last touched: a contact lasts many frames, so each wall's component is
    // found by its type once rather than on every frame of the contact.
    struct WallSeen {
        engine::Ref<engine::Collider> collider;
        engine::Ref<Wall> wall;
    };
    std::array<WallSeen, 4> wallsSeen_{};
    std::size_t nextWallSeen_ = 0;
};

}  // namespace game
