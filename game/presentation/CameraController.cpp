#include "game/presentation/CameraController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/log/log.h"
#include "engine/random/random.h"

namespace game {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void CameraController::OnCreated() {
    if (instance) {
        engine().Destroy(gameObject());
        return;
    }
    instance = this;
}

void CameraController::OnDestroyed() {
    if (instance == this) instance.Reset();
}

void CameraController::OnStarted() { UpdateCameraType(GameData::CameraType::main, nullptr); }

namespace {

// The four framings: where the goal sits relative to the target (before it is turned by
// the pitch), where the camera aims, the pitch and the glide rates.
struct Framing {
    glm::vec3 offsetFromTarget;
    glm::vec3 lookAtTargetOffset;
    bool fixedGoal;  // the start screen's goal is a fixed point, the others follow
    float pitch;
    float positionSmoothing;
    float rotationSmoothing;
};

const Framing* FramingOf(GameData::CameraType type) {
    static const Framing table[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true, 15.0f, 2.0f, 2.0f},      // main
        {{0.0f, 0.0f, -15.0f}, {0.0f, 2.0f, 0.0f}, false, 20.0f, 8.0f, 4.0f},   // game
        {{0.0f, 0.0f, -35.0f}, {0.0f, 3.0f, 0.0f}, false, 20.0f, 8.0f, 4.0f},   // bonusSpaceship
        {{0.0f, 0.0f, 4.5f}, {0.0f, 1.4f, 0.0f}, false, 345.0f, 8.0f, 4.0f},    // levelComplete
    };
    const int i = static_cast<int>(type);
    return i >= 0 && i < 4 ? &table[i] : nullptr;
}

}  // namespace

void CameraController::UpdateCameraType(GameData::CameraType newCameraType, engine::GameObject* newTarget) {
    target_ = newTarget;
    cameraType_ = newCameraType;
    newZoom_ = defaultZoom;
    const Framing* f = FramingOf(newCameraType);
    if (!f) {
        engine::log::Error("Camera type not found");
        return;
    }
    offsetFromTarget_ = f->offsetFromTarget;
    lookAtTargetOffset_ = f->lookAtTargetOffset;
    newPosition_ = f->fixedGoal ? glm::vec3(0.0f, 6.0f, -10.0f) : transform().position();
    newRotation_ = Pitch(f->pitch);
    positionSmoothing_ = f->positionSmoothing;
    rotationSmoothing_ = f->rotationSmoothing;
    zoomSmoothing_ = 4.0f;
}

void CameraController::UpdateFieldOfViewSpeedEffect(float newFieldViewPercentage) {
    newZoom_ = defaultZoom + newFieldViewPercentage * boostZoom;
}

void CameraController::UpdateScreenShake(float newScreenShakeTime) {
    if (newScreenShakeTime > screenShakeTimer_) screenShakeTimer_ = newScreenShakeTime;
}

void CameraController::OnAfterFrame() {
    const float dt = engine().clock().deltaTime();
    FollowStep(dt);
    ShakeStep(dt);
}

void CameraController::FollowStep(float dt) {
    engine::Transform& cam = transform();
    engine::GameObject* followed = target_.get();
    // The target's place, read once: nothing moves it during the step.
    const glm::vec3 at = followed ? followed->transform().position() : glm::vec3(0.0f);
    switch (cameraType_) {
        case GameData::CameraType::main:
            break;
        case GameData::CameraType::game:
        case GameData::CameraType::bonusSpaceship:
        case GameData::CameraType::levelComplete:
            if (followed) newPosition_ = at + newRotation_ * offsetFromTarget_;
            break;
        default:
            engine::log::Error("Camera type not found");
            break;
    }
    const glm::quat eased = NlerpTowards(cam.rotation(), newRotation_, rotationSmoothing_ * dt);
    // A camera at the top keeps a rotation as its normalised self: the eased one is known
    // without setting it, and is set only when the look at the target does not replace it.
    // Under a rig it is set and read back through the rig, as the directions need.
    const bool top = cam.parent() == nullptr;
    if (!top) cam.SetRotation(eased);
    const glm::vec3 present = cam.position();
    // The scene's first follow step puts the camera on its goal: a start screen opens on
    // the runner seen from its framing, not on a glide out of wherever the rig was built.
    cam.SetPosition(placed_ ? present + (newPosition_ - present) * Clamp01(positionSmoothing_ * dt) : newPosition_);
    if (followed) placed_ = true;
    if (engine::Camera* c = cameraComp.get()) c->fieldOfView += (newZoom_ - c->fieldOfView) * Clamp01(zoomSmoothing_ * dt);

    if (!followed) {
        if (top) cam.SetRotation(eased);
        return;
    }
    const glm::quat turned = top ? glm::normalize(eased) : cam.rotation();  // one walk up the rig for both directions
    glm::vec3 forward = turned * glm::vec3(0, 0, 1);
    forward.y = 0.0f;
    const float len = glm::length(forward);
    camForward_ = len > 0.0f ? forward / len : glm::vec3(0.0f);
    const glm::vec3 right = turned * glm::vec3(1, 0, 0);
    const glm::vec3 aim = at + camForward_ * lookAtTargetOffset_.z + right * lookAtTargetOffset_.x + glm::vec3(0.0f, lookAtTargetOffset_.y, 0.0f);
    const glm::vec3 to = aim - cam.position();
    if (glm::length(to) > 0.0f) {
        cam.SetRotation(LookRotation(to));
    } else if (top) {
        cam.SetRotation(eased);
    }
}

void CameraController::ShakeStep(float dt) {
    if (screenShakeTimer_ == 0.0f) return;
    const float base = std::pow(screenShakeTimer_, 1.25f);
    const float r = shakeRandom_.Range(-1.0f, 1.0f);
    // A saved strength outside 0 to 10 (a broken save) shakes no harder than 10.
    const float strength = static_cast<float>(std::clamp(GameData::screenShake, 0, 10));
    const float amplitude = r * (base * (strength / 10.0f * 4.0f)) / 1.4f;
    const float lo = std::min(-amplitude, amplitude);
    const float hi = std::max(-amplitude, amplitude);
    const float dx = shakeRandom_.Range(lo, hi);
    const float dy = shakeRandom_.Range(lo, hi);
    engine::Transform& cam = transform();
    cam.SetLocalPosition(cam.localPosition() + glm::vec3(dx, dy, 0.0f));
    screenShakeTimer_ -= dt;
    if (screenShakeTimer_ < 0.0f) screenShakeTimer_ = 0.0f;
}

}  // namespace game
