#include "game/presentation/CameraController.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "engine/log/log.h"
#include "engine/random/random.h"

namespace game {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

glm::quat Pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1.0f, 0.0f, 0.0f)); }

}  // namespace

glm::quat NlerpTowards(glm::quat from, glm::quat to, float fraction) {
    const float f = Clamp01(fraction);
    if (glm::dot(from, to) < 0.0f) to = -to;  // the short way round
    const glm::quat q = from * (1.0f - f) + to * f;
    const float len = glm::length(q);
    return len > 0.0f ? q / len : to;
}

glm::quat LookRotation(glm::vec3 forward, glm::vec3 up) {
    const float len = glm::length(forward);
    if (!(len > 0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 f = forward / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0.0f, 0.0f, f.y > 0.0f ? -1.0f : 1.0f), f);  // looking straight up or down
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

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

void CameraController::UpdateCameraType(GameData::CameraType newCameraType, engine::GameObject* newTarget) {
    target_ = newTarget;
    cameraType_ = newCameraType;
    newZoom_ = defaultZoom;
    const glm::vec3 present = transform().position();
    switch (newCameraType) {
        case GameData::CameraType::main:
            offsetFromTarget_ = {0.0f, 0.0f, 0.0f};
            lookAtTargetOffset_ = {0.0f, 0.0f, 0.0f};
            newPosition_ = {0.0f, 6.0f, -10.0f};
            newRotation_ = Pitch(15.0f);
            positionSmoothing_ = 2.0f;
            rotationSmoothing_ = 2.0f;
            break;
        case GameData::CameraType::game:
            offsetFromTarget_ = {0.0f, 0.0f, -15.0f};
            lookAtTargetOffset_ = {0.0f, 2.0f, 0.0f};
            newPosition_ = present;
            newRotation_ = Pitch(20.0f);
            positionSmoothing_ = 8.0f;
            rotationSmoothing_ = 4.0f;
            break;
        case GameData::CameraType::bonusSpaceship:
            offsetFromTarget_ = {0.0f, 0.0f, -35.0f};
            lookAtTargetOffset_ = {0.0f, 3.0f, 0.0f};
            newPosition_ = present;
            newRotation_ = Pitch(20.0f);
            positionSmoothing_ = 8.0f;
            rotationSmoothing_ = 4.0f;
            break;
        case GameData::CameraType::levelComplete:
            offsetFromTarget_ = {0.0f, 0.0f, 4.5f};
            lookAtTargetOffset_ = {0.0f, 1.4f, 0.0f};
            newPosition_ = present;
            newRotation_ = Pitch(345.0f);
            positionSmoothing_ = 8.0f;
            rotationSmoothing_ = 4.0f;
            break;
        default:
            engine::log::Error("Camera type not found");
            return;
    }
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
    switch (cameraType_) {
        case GameData::CameraType::main:
            break;
        case GameData::CameraType::game:
        case GameData::CameraType::bonusSpaceship:
        case GameData::CameraType::levelComplete:
            if (followed) newPosition_ = followed->transform().position() + newRotation_ * offsetFromTarget_;
            break;
        default:
            engine::log::Error("Camera type not found");
            break;
    }
    cam.SetRotation(NlerpTowards(cam.rotation(), newRotation_, rotationSmoothing_ * dt));
    const glm::vec3 present = cam.position();
    cam.SetPosition(present + (newPosition_ - present) * Clamp01(positionSmoothing_ * dt));
    if (engine::Camera* c = cameraComp.get()) c->fieldOfView += (newZoom_ - c->fieldOfView) * Clamp01(zoomSmoothing_ * dt);

    if (!followed) return;
    glm::vec3 forward = cam.forward();
    forward.y = 0.0f;
    const float len = glm::length(forward);
    camForward_ = len > 0.0f ? forward / len : glm::vec3(0.0f);
    const glm::vec3 right = cam.right();
    const glm::vec3 aim = followed->transform().position() + camForward_ * lookAtTargetOffset_.z + right * lookAtTargetOffset_.x +
                          glm::vec3(0.0f, lookAtTargetOffset_.y, 0.0f);
    const glm::vec3 to = aim - cam.position();
    if (glm::length(to) > 0.0f) cam.SetRotation(LookRotation(to));
}

void CameraController::ShakeStep(float dt) {
    if (screenShakeTimer_ == 0.0f) return;
    const float base = std::pow(screenShakeTimer_, 1.25f);
    const float r = engine::random::Range(-1.0f, 1.0f);
    const float amplitude = r * (base * (static_cast<float>(GameData::screenShake) / 10.0f * 4.0f)) / 1.4f;
    const float lo = std::min(-amplitude, amplitude);
    const float hi = std::max(-amplitude, amplitude);
    const float dx = engine::random::Range(lo, hi);
    const float dy = engine::random::Range(lo, hi);
    engine::Transform& cam = transform();
    cam.SetLocalPosition(cam.localPosition() + glm::vec3(dx, dy, 0.0f));
    screenShakeTimer_ -= dt;
    if (screenShakeTimer_ < 0.0f) screenShakeTimer_ = 0.0f;
}

}  // namespace game
