/*
 * Flies the bonus rocket from boarding to the end of the round. ActivateSpaceship arms it, and
 * OnFrame then steers, moves and burns fuel while the game's score, which serves as fuel, is above
 * zero. Rings met in OnTriggerEnter raise ringsCollected and restart the boost. The flight ends in
 * BonusSectionComplete, either at a planet, with that planet's multiplier, or after coasting to a
 * stop, with the ring count. Clearing active there shuts off both the frame step and the triggers.
 */
#include "game/player/SpaceshipController.h"

#include <algorithm>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "game/common/Rotations.h"
#include "game/common/Tags.h"
#include "game/flow/GameController.h"
#include "game/flow/MenuManager.h"
#include "game/player/PlanetController.h"
#include "game/player/RingController.h"
#include "game/presentation/CameraController.h"

namespace game {
namespace {

// The field of view widens in proportion to the speed above cruising: 0 at cruising, 1 at boost.
constexpr float kBoostSpeedSpan = tuning::kRocketBoostSpeed - tuning::kRocketCruiseSpeed;

// Euler angles in degrees, applied as yaw, then pitch, then roll (the engine's order).
glm::quat FromEuler(float pitch, float yaw) {
    return Yaw(yaw) * Pitch(pitch);
}

// The in-round display's multiplier, kept in step with the rings counted.
void ShowMultiplier(int multiplier) {
    const GameController* gc = GameController::instance.get();
    if (MenuManager* menus = gc ? gc->menuComp.get() : nullptr) menus->SetMultiplier(multiplier);
}

void UpdateFieldOfView(float p) {
    if (CameraController* cam = CameraController::instance.get()) cam->UpdateFieldOfViewSpeedEffect(p);
}

}  // namespace

void SpaceshipController::OnStarted() {
    active = false;
    flySpeed = defaultFlySpeed;
    rotationSpeed = tuning::kRocketTurnRate;
    updateScoreTimer = 0.0f;
    runOutFuel = false;
    ringsCollected = 1;
    if (engine::GameObject* fx = rocketExhaustFX.get()) fx->SetActive(false);
}

void SpaceshipController::ActivateSpaceship(engine::GameObject* newPlayer) {
    player = newPlayer;
    active = true;
    pressListening_ = false;
    // The target starts as the present heading, so the rocket does not turn until steering or
    // running dry changes it.
    rotationDirection = transform().rotation();
    if (engine::GameObject* fx = rocketExhaustFX.get()) fx->SetActive(true);
    if (CameraController* cam = CameraController::instance.get()) cam->UpdateCameraType(GameData::CameraType::bonusSpaceship, &gameObject());
    ShowMultiplier(ringsCollected);
}

void SpaceshipController::TurnAndMove(float dt) {
    engine::Transform& t = transform();
    // Turning comes first, so this frame's move already follows the new heading.
    t.SetRotation(NlerpTowards(t.rotation(), rotationDirection, rotationSpeed * dt));
    t.SetPosition(t.position() + t.forward() * flySpeed * dt);
}

void SpaceshipController::OnFrame() {
    GameController* gc = GameController::instance.get();
    if (!gc || !gc->gameStarted() || gc->gameOver() || !gc->bonusSectionActive() || !active) return;
    const float dt = engine().clock().deltaTime();
    // An empty tank takes over the whole frame: steering, boost decay and the fuel burn below are
    // skipped while the rocket coasts.
    if (gc->characterScore() <= 0) {
        RunOutOfFuelRings(dt);
        // The call above may have just completed the round and cleared active; a finished rocket
        // must stay where it is.
        if (active) TurnAndMove(dt);
        return;
    }
    if (updateScoreTimer > 0.0f) updateScoreTimer -= dt;
    if (flySpeed > defaultFlySpeed) {
        // Stopping exactly at the default speed ends this branch, and that last pass also brings
        // the view effect back to 0.
        flySpeed = std::max(flySpeed - tuning::kRocketBoostDecayPerSecond * dt, defaultFlySpeed);
        // This equals (speed - cruising) / span: full boost gives 1, halfway between the two
        // speeds gives 0.5, cruising gives 0.
        UpdateFieldOfView((flySpeed - boostFlySpeed + kBoostSpeedSpan) / kBoostSpeedSpan);
    }
    const engine::Input& input = engine().input();
    // A finger held through the boarding steers from where it is on the first flying frame.
    if (input.PointerPressed() || (!pressListening_ && input.PointerHeld())) mousePosDown = input.PointerPosition();
    pressListening_ = true;
    if (input.PointerHeld()) {
        const glm::vec2 p = input.PointerPosition();
        constexpr float kMaxSteer = tuning::kRocketMaxSteerDegrees;
        // The angle comes from the whole distance to the press point, not from the last frame's
        // movement, so a finger held still keeps its heading. The clamp limits each axis
        // separately.
        const float pitch = std::clamp((mousePosDown.y - p.y) * dragSpeed * dragDirectionY, -kMaxSteer, kMaxSteer);
        const float yaw = std::clamp((mousePosDown.x - p.x) * dragSpeed * dragDirectionX, -kMaxSteer, kMaxSteer);
        rotationDirection = FromEuler(pitch, yaw);
    }
    // Letting go aims straight ahead again; the rocket eases back at its turn rate rather than
    // snapping.
    if (input.PointerReleased()) rotationDirection = kIdentityRotation;
    TurnAndMove(dt);
    engine::Transform& t = transform();
    glm::vec3 local = t.localPosition();
    // The limits hold in the parent's space and only sideways and up or down; z stays free for the
    // forward flight.
    local.x = std::clamp(local.x, -tuning::kRocketPositionLimit, tuning::kRocketPositionLimit);
    local.y = std::clamp(local.y, -tuning::kRocketPositionLimit, tuning::kRocketPositionLimit);
    t.SetLocalPosition(local);
    // The timer starts at zero, so the first flying frame already burns one unit. It is set anew
    // rather than topped up, so a long frame still costs a single unit.
    if (updateScoreTimer <= 0.0f) {
        updateScoreTimer = tuning::kRocketFuelBurnIntervalSeconds;
        // The argument is the fuel left, not the amount to take. The score is above zero here, so
        // it does not go negative.
        gc->DecreaseFuel(gc->characterScore() - 1);
    }
}

void SpaceshipController::Boost() {
    // Set, not added: a ring passed during a boost renews it without stacking speed.
    flySpeed = boostFlySpeed;
    UpdateFieldOfView(1.0f);
    engine::audio::PlayAt("boost", transform().position());
}

void SpaceshipController::RunOutOfFuelRings(float dt) {
    // The flag lets the one-time changes happen on the first dry frame only, and it also makes
    // OnTriggerEnter ignore rings and planets from then on.
    if (!runOutFuel) {
        runOutFuel = true;
        DeactivateExhaustFX();
        rotationDirection = kIdentityRotation;
        UpdateFieldOfView(0.0f);
    }
    if (flySpeed > 0.0f) {
        // This step can land at or below zero; the round is completed on the following frame,
        // through the other branch.
        flySpeed -= tuning::kRocketCoastDecayPerSecond * dt;
    } else {
        flySpeed = 0.0f;
        DeactivateExhaustFX();
        BonusSectionComplete(ringsCollected);
    }
}

void SpaceshipController::BonusSectionComplete(int newMultiplier) {
    active = false;
    transform().SetRotation(kIdentityRotation);
    engine::audio::Play("complete");
    if (GameController* gc = GameController::instance.get()) {
        gc->CallGameComplete(5.0f);
        gc->BonusSectionComplete(newMultiplier);
    }
    engine::GameObject* runner = player.get();
    const engine::Transform* seat = playerCelebratePos.get();
    if (runner && seat) {
        // The runner is put on the celebration seat after the rocket has been straightened, so a
        // seat that is part of the rocket is read in its final pose.
        runner->transform().SetPosition(seat->position());
        runner->transform().SetRotation(seat->rotation());
    }
}

void SpaceshipController::DeactivateExhaustFX() {
    engine::GameObject* fx = rocketExhaustFX.get();
    if (!fx) return;
    std::vector<engine::ParticleEmitter*> emitters;
    fx->GetComponentsInChildren<engine::ParticleEmitter>(emitters);
    // Only the looping is switched off; the effect object itself stays active.
    for (engine::ParticleEmitter* e : emitters) e->SetLooping(false);
}

void SpaceshipController::OnTriggerEnter(engine::Collider& other) {
    if (runOutFuel || !active) return;
    engine::GameObject& o = other.gameObject();
    if (o.CompareTag(kTagPlanet)) {
        const PlanetController* planet = o.GetComponent<PlanetController>();
        engine::audio::PlayAt("planet", o.transform().position());
        // The planet's own multiplier replaces the rings' count instead of adding to it; a planet
        // without its component counts as 1.
        BonusSectionComplete(planet ? planet->multiplier() : 1);
    } else if (o.CompareTag(kTagRing)) {
        RingController* ring = o.GetComponent<RingController>();
        // RingFX below clears the ring's flag, so touching the same ring again gives no second
        // boost or multiplier step.
        if (!ring || !ring->active()) return;
        if (GameController* gc = GameController::instance.get()) gc->CreateMultiplierFX(transform().position());
        ring->RingFX();
        Boost();
        // Counting starts at 1, so the first ring makes 2 and sounds at pitch 1.0 (exponent 0).
        // The thirteenth makes 14, exponent 12, about 2.0, and later rings stay at that cap.
        ringsCollected += 1;
        ShowMultiplier(ringsCollected);
        // A pitch that climbs with the multiplier, a semitone per ring.
        engine::audio::PlayAt("ring", o.transform().position(), 1.0f, std::min(2.0f, std::pow(1.059463f, static_cast<float>(ringsCollected - 2))));
        engine::haptics::Pop();
    }
}

}  // namespace game
