#include "game/level/FlightScenery.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/common.hpp>

#include "game/common/Tuning.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelController.h"

namespace game {
namespace {

constexpr float kRocketVolumeRadius = 2.0f;  // the rocket's boarding and contact sphere
constexpr float kMargin = 4.0f;
constexpr float kRingSpan = 1.7f;  // a planet's ring reaches this many of its radii out

}  // namespace

float FlightScenery::ClearRadius() {
    return tuning::kRocketPositionLimit * std::numbers::sqrt2_v<float> + kRocketVolumeRadius + kMargin;
}

float FlightScenery::Next01() {
    // xorshift32: the scenery's own numbers.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void FlightScenery::ShowSky(float dusk) {
    dusk_ = dusk;
    engine().fog().color = glm::mix(dayHorizon, duskHorizon, dusk);
    engine().renderSettings().skyTop = glm::mix(dayTop, duskTop, dusk);
    engine().renderSettings().skyBottom = glm::mix(dayBelow, duskBelow, dusk);
}

void FlightScenery::OnStarted() {
    ShowSky(0.0f);
    Build();
}

// The next scene starts in daylight whichever of the two goes first.
void FlightScenery::OnDestroyed() { ShowSky(0.0f); }

void FlightScenery::Build() {
    if (built_) return;
    const LevelController* level = LevelController::instance.get();
    const engine::GameObject* rocket = level ? level->spaceship.get() : nullptr;
    if (!rocket) return;  // not built yet: the next frame tries again
    built_ = true;
    state_ = 0x9E3779B9u ^ (static_cast<uint32_t>(GameData::level) * 2654435761u);
    if (state_ == 0) state_ = 1;
    const float z0 = rocket->transform().localPosition().z;
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    const float clear = ClearRadius();
    pieces_.reserve(static_cast<std::size_t>(planetCount + starCount));

    // Planets beside the way, mostly low (the flight's camera looks down on the rocket),
    // now and then one high; never straight below or above, where they would sit behind
    // the rocket in the picture.
    const float step = span / static_cast<float>(std::max(1, planetCount));
    for (int i = 0; i < planetCount && !planetMaterials.empty(); ++i) {
        const float radius = 6.0f + 10.0f * Next01();
        const bool above = Next01() < 0.25f;
        const float side = Next01() < 0.5f ? -1.0f : 1.0f;
        const float fromVertical = 35.0f + 35.0f * Next01();  // degrees off straight up or down
        const float angle = glm::radians((above ? 90.0f : 270.0f) + side * fromVertical);
        // Clear of the rocket's reach by its whole size, a ring around it included.
        const float distance = clear + kRingSpan * radius + 6.0f + 28.0f * Next01();
        const float z = z0 + 80.0f + step * (static_cast<float>(i) + 0.6f * Next01());
        engine::GameObject& planet = engine().CreateObject("Scenery Planet", &transform());
        planet.transform().SetLocalPosition({distance * std::cos(angle), distance * std::sin(angle), z});
        auto& body = planet.AddComponent<engine::MeshRenderer>();
        body.shape = engine::MeshShape::Sphere;
        body.size = glm::vec3(2.0f * radius);
        const std::size_t look = static_cast<std::size_t>(Next01() * static_cast<float>(planetMaterials.size()));
        body.SetMaterial(planetMaterials[std::min(look, planetMaterials.size() - 1)]);
        if (planetRingMaterial && Next01() < 0.4f) {
            // A flat ring around it, tipped towards the camera.
            engine::GameObject& band = engine().CreateObject("Scenery Planet Ring", &planet.transform());
            band.transform().SetLocalRotation(glm::angleAxis(glm::radians(70.0f), glm::vec3(1.0f, 0.0f, 0.0f)) *
                                              glm::angleAxis(glm::radians(20.0f * (Next01() - 0.5f)), glm::vec3(0.0f, 1.0f, 0.0f)));
            auto& torus = band.AddComponent<engine::MeshRenderer>();
            torus.shape = engine::MeshShape::Torus;
            torus.size = {2.0f * kRingSpan * radius, 2.0f * kRingSpan * radius, 0.3f};
            torus.SetMaterial(planetRingMaterial);
        }
        pieces_.push_back(planet);
    }

    // Stars all around, shining through the fog.
    for (int i = 0; i < starCount && starMaterial; ++i) {
        const float angle = kTau * Next01();
        const float distance = clear + 70.0f * Next01();
        const float z = z0 + span * Next01();
        engine::GameObject& star = engine().CreateObject("Scenery Star", &transform());
        star.transform().SetLocalPosition({distance * std::cos(angle), distance * std::sin(angle), z});
        auto& glow = star.AddComponent<engine::MeshRenderer>();
        glow.shape = engine::MeshShape::Sphere;
        glow.size = glm::vec3(0.5f + 0.7f * Next01());
        glow.ignoresFog = true;
        glow.SetMaterial(starMaterial);
        pieces_.push_back(star);
    }
}

void FlightScenery::OnFrame() {
    if (!built_) Build();
    if (dusk_ >= 1.0f) return;
    const GameController* gc = GameController::instance.get();
    if (!gc || !gc->bonusSectionActive()) return;
    ShowSky(duskSeconds > 0.0f ? std::min(1.0f, dusk_ + engine().clock().deltaTime() / duskSeconds) : 1.0f);
}

}  // namespace game
