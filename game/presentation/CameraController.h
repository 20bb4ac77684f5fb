// The one component that moves the game's camera: four framings (start screen, run,
// bonus flight, celebration), a glide towards the framing's goal after every frame's
// updates, aiming at the followed object, a field-of-view widening for speed and a shake.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/core.h"
#include "engine/random/random.h"
#include "engine/render/render.h"
#include "game/common/Rotations.h"
#include "game/flow/GameData.h"

namespace game {

class CameraController : public engine::Component {
public:
    static inline engine::Ref<CameraController> instance;

    engine::Ref<engine::Camera> cameraComp;  // set in the scene

    void UpdateCameraType(GameData::CameraType newCameraType, engine::GameObject* newTarget);
    void UpdateFieldOfViewSpeedEffect(float newFieldViewPercentage);
    void UpdateScreenShake(float newScreenShakeTime);
    void UpdateCameraTarget(engine::GameObject* newTarget) { target_ = newTarget; }
    engine::Camera* GetCamera() const { return cameraComp.get(); }

    // Read by tests and tools.
    engine::GameObject* target() const { return target_.get(); }
    GameData::CameraType cameraType() const { return cameraType_; }
    glm::vec3 goalPosition() const { return newPosition_; }
    glm::quat goalRotation() const { return newRotation_; }
    float goalZoom() const { return newZoom_; }
    float screenShakeTimer() const { return screenShakeTimer_; }
    float positionSmoothing() const { return positionSmoothing_; }

    static constexpr float defaultZoom = 60.0f;
    static constexpr float boostZoom = 61.8f;

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnAfterFrame() override;
    void OnDestroyed() override;

private:
    void FollowStep(float dt);
    void ShakeStep(float dt);
    void StopScreenShake() { screenShakeTimer_ = 0.0f; }

    engine::Ref<engine::GameObject> target_;
    glm::vec3 newPosition_{0.0f};
    glm::quat newRotation_ = kIdentityRotation;
    glm::vec3 offsetFromTarget_{0.0f};
    glm::vec3 lookAtTargetOffset_{0.0f};
    float positionSmoothing_ = 0.0f;
    float rotationSmoothing_ = 0.0f;
    float zoomSmoothing_ = 0.0f;
    float newZoom_ = defaultZoom;
    float screenShakeTimer_ = 0.0f;
    GameData::CameraType cameraType_ = GameData::CameraType::main;
    glm::vec3 camForward_{0.0f, 0.0f, 1.0f};
    // The shake draws from its own generator: a shake mid-run must not shift the level's
    // shared sequence (sections draw from it as they fly in), so a replay stays the same.
    engine::random::Generator shakeRandom_{0};
    bool placed_ = false;  // false until the first follow step with a target
};

}  // namespace game
