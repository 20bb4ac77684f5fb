/*
 * Moves the runner through a round, from the start delay to a fall, a celebration or the seat in
 * the rocket. The game controller's events switch the states, and OnFrame picks the motion that
 * fits: sinking after a game over, flying to the rocket, or running. Trigger contacts do not score
 * by themselves: they leave a sign in scoreCache, which a later RunningUpdate passes on at a fixed
 * pace. Input and landings likewise just set a heading and a rate, which Turn applies before the
 * move.
 */
#include "game/player/PlayerController.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "game/common/CheatSwitches.h"
#include "game/common/Colors.h"
#include "game/common/Rotations.h"
#include "game/common/Tags.h"
#include "game/flow/GameController.h"
#include "game/level/ColorChanger.h"
#include "game/level/LevelController.h"
#include "game/level/Wall.h"
#include "game/player/CharacterColorUpdater.h"
#include "game/player/SpaceshipController.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameSounds.h"
#include "game/presentation/RunFeedback.h"

namespace game {
namespace {

// The exact code the runner shows for a colour index; false for any other index.
bool ColorOf(int color, glm::vec4& out) {
    if (!IsColor(color)) return false;
    out = kColors[color].code;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void PlayerController::OnActivated() {
    GameController* gc = GameController::instance.get();
    if (!gc) return;
    // These four pair with the Removes in OnDeactivated. Without a controller at this point none
    // is added, and the runner does not hear the start.
    gc->onStart.Add(this, &PlayerController::OnStartGame);
    gc->onRestart.Add(this, &PlayerController::OnRestartGame);
    gc->onGameOver.Add(this, &PlayerController::OnGameOver);
    gc->onGameComplete.Add(this, &PlayerController::OnGameComplete);
}

void PlayerController::OnDeactivated() {
    // The engine has already cancelled the delayed calls and the dust-cloud sequence.
    GameController* gc = GameController::instance.get();
    if (!gc) return;
    gc->onStart.Remove(this, &PlayerController::OnStartGame);
    gc->onRestart.Remove(this, &PlayerController::OnRestartGame);
    gc->onGameOver.Remove(this, &PlayerController::OnGameOver);
    gc->onGameComplete.Remove(this, &PlayerController::OnGameComplete);
}

void PlayerController::OnStarted() { ResetPlayer(); }

// ResetPlayer, OnGameComplete and PrepareColorOverride all ask here, so the model shown and the
// model tinted are the same one. With no cheat switches it is 0, the first model.
int PlayerController::CheatCharacter() const {
    const GameController* gc = GameController::instance.get();
    const CheatSwitches* cheat = gc ? gc->GetCheatController() : nullptr;
    return cheat ? cheat->cheatCharacter() : 0;
}

void PlayerController::ResetPlayer() {
    moveDirection = {0.0f, 0.0f, 1.0f};
    ySpeed = 0.0f;
    moveSpeed = tuning::kRunnerForwardSpeed;
    jumpSpeed = tuning::kRunnerJumpSpeed;
    gravity = tuning::kRunnerGravity;
    coyoteTimer = 0.0f;
    active = false;
    inAir = false;
    jumpAgainTimer = 0.0f;
    rotationDirection = kIdentityRotation;
    rotationSpeed = 0.0f;
    rotationSpeedGround = tuning::kRunnerTurnRateHeld;
    rotationSpeedJump = tuning::kRunnerTurnRateReleased;
    // Hashed once here, because RunningUpdate sets this parameter every frame.
    gravityHash = engine::Animator::StringToHash("gravity");
    updateScoreTimer = 0.0f;
    isInSpaceship = false;
    squashTimer_ = stretchTimer_ = 0.0f;
    // Before the models are switched below: SetPoseScale skips hidden ones, so the model shown
    // until now gets its plain scale back while it is still active.
    SetPoseScale(glm::vec3(1.0f));

    UpdateFuelGauge();
    const int chosen = CheatCharacter();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i]) characters[i]->SetActive(static_cast<int>(i) == chosen);
    }
    // Must come before SwapMaterialColor, which writes through the renderer and the property
    // blocks gathered here.
    PrepareColorOverride();
    const GameController* gc = GameController::instance.get();
    SwapMaterialColor(gc ? gc->characterColor() : 0);
    if (LevelController* level = LevelController::instance.get()) level->AssignPlayer(&transform());
    if (CameraController* cam = CameraController::instance.get()) cam->UpdateCameraType(GameData::CameraType::game, &gameObject());
}

void PlayerController::OnStartGame() {
    SetTrigger("move");
    // Until DelayActive sets active, OnFrame skips RunningUpdate and both trigger handlers return
    // at once.
    Schedule("DelayActive", 0.1f, [this] { DelayActive(); });
}

void PlayerController::DelayActive() {
    Cancel("DelayActive");
    active = true;
    pressListening_ = false;
    StartPlayerUpdate();
}

void PlayerController::StartPlayerUpdate() {
    // A dust cloud under the feet every 0.2 s while on the ground, until the runner stops.
    playerUpdate_ = StartSequence(engine::Sequence()
                                      .Then(0.0f,
                                            [this] {
                                                // OnGameOver and OnGameComplete just clear active;
                                                // the loop notices at its next step, about 0.2 s
                                                // later at most, and ends itself.
                                                if (!active) {
                                                    StopSequence(playerUpdate_);
                                                    return;
                                                }
                                                engine::CharacterMover* mover = charComp.get();
                                                GameController* gc = GameController::instance.get();
                                                if (mover && mover->isGrounded() && gc) {
                                                    gc->CreateCloudFX(transform().position(), transform().rotation());
                                                }
                                            })
                                      .Wait(0.2f)
                                      .Loop());
}

void PlayerController::OnGameOver() {
    active = false;
    // OnFrame's game-over branch moves the runner by this vector: straight down at a steady 5
    // units per second, with no forward speed and no gravity added.
    moveDirection = {0.0f, -5.0f, 0.0f};
}

void PlayerController::OnGameComplete() {
    const int chosen = CheatCharacter();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i]) characters[i]->SetActive(static_cast<int>(i) == chosen);
    }
    active = false;
    moveDirection = {0.0f, -5.0f, 0.0f};
    // After the switch above, since SetPoseScale skips hidden models; otherwise the runner could
    // celebrate in a half-finished squash or stretch.
    SetPoseScale(glm::vec3(1.0f));
    SetTrigger("celebrate");
    // Half a turn away from the running direction, +z, so the runner looks back the way it came.
    transform().SetRotation(Yaw(180.0f));
    if (CameraController* cam = CameraController::instance.get()) cam->UpdateCameraType(GameData::CameraType::levelComplete, &gameObject());
    if (GameController* gc = GameController::instance.get()) gc->CreateConfettiBurst(transform().position(), transform().rotation());
}

void PlayerController::SetTrigger(const char* name) {
    if (engine::Animator* a = animComp.get()) a->SetTrigger(name);
}

// ---------------------------------------------------------------- the frame

void PlayerController::OnFrame() {
    const GameController* gc = GameController::instance.get();
    if (!gc || !gc->gameStarted()) return;
    const float dt = engine().clock().deltaTime();
    engine::CharacterMover* mover = charComp.get();
    if (gc->gameOver()) {
        // Boarding disables the mover, so a game over after that does not pull the runner out of
        // the rocket.
        if (mover && mover->enabled()) mover->Move(moveDirection * dt);
        return;
    }
    // Tested before active, which stays set during the flight: OnTriggerEnter needs it to let the
    // runner board. Once aboard, the runner is the rocket's child and needs no motion of its own.
    if (gc->bonusSectionActive()) {
        if (!isInSpaceship) FlyToSpaceship(dt);
        return;
    }
    if (active) RunningUpdate(dt);
}

void PlayerController::FlyToSpaceship(float dt) {
    const engine::Transform* target = spaceship.get();
    engine::CharacterMover* mover = charComp.get();
    if (!target || !mover) return;
    const glm::vec3 to = target->position() - transform().position();
    const float len = glm::length(to);
    // Constant speed straight at the rocket, with no gravity: an offset of (0, 6, 8) has length 10
    // and gives (0, 0.6, 0.8) times moveSpeed. The test avoids dividing by zero when the two
    // positions coincide.
    moveDirection = len > 0.0f ? to / len * moveSpeed : glm::vec3(0.0f);
    mover->Move(moveDirection * dt);
    // Face the rocket, yaw only.
    glm::vec3 flat(to.x, 0.0f, to.z);
    // Directly above or below the rocket there is no horizontal direction to face, so the last
    // heading stays.
    if (glm::length(flat) > 0.0f) rotationDirection = LookRotation(flat);
    Turn(dt);
}

void PlayerController::UpdatePose(float dt) {
    // Squash on landing, stretch on take-off, a slight tuck in the air: a look only, the
    // model's scale about its feet (the mover and its contacts never see it).
    glm::vec3 scale(1.0f);
    // Squash goes before stretch, and stretch before the tuck. Each timer is lowered after its
    // use, so the first frame shows the full effect.
    if (squashTimer_ > 0.0f) {
        // k falls from 1 towards 0, which eases the model back to its plain shape: halfway
        // through, the width is 1 + 0.35 * 0.5 = 1.175 and the height 0.825.
        const float k = squashTimer_ / tuning::kLandingSquashSeconds;
        scale = {1.0f + 0.35f * k, 1.0f - 0.35f * k, 1.0f + 0.35f * k};
        squashTimer_ -= dt;
    } else if (stretchTimer_ > 0.0f) {
        const float k = stretchTimer_ / tuning::kTakeOffStretchSeconds;
        scale = {1.0f - 0.18f * k, 1.0f + 0.3f * k, 1.0f - 0.18f * k};
        stretchTimer_ -= dt;
    } else if (inAir) {
        scale = {0.94f, 1.07f, 0.94f};
    }
    SetPoseScale(scale);
}

void PlayerController::SetPoseScale(glm::vec3 scale) {
    for (const auto& model : characters) {
        if (engine::GameObject* m = model.get(); m && m->activeSelf()) m->transform().SetLocalScale(scale);
    }
}

void PlayerController::Shake(float seconds) {
    if (CameraController* cam = CameraController::instance.get()) cam->UpdateScreenShake(seconds);
}

// Callers set the goal in rotationDirection and the rate in rotationSpeed beforehand; scaling by
// dt ties the step to time, not to the frame count.
void PlayerController::Turn(float dt) { transform().SetRotation(NlerpTowards(transform().rotation(), rotationDirection, rotationSpeed * dt)); }

// A timer may end slightly below zero, so test it with > 0 and not against zero exactly.
void PlayerController::UpdateTimers(float dt) {
    if (coyoteTimer > 0.0f) coyoteTimer -= dt;
    if (jumpAgainTimer > 0.0f) jumpAgainTimer -= dt;
    if (updateScoreTimer > 0.0f) updateScoreTimer -= dt;
}

void PlayerController::Jump() {
    stretchTimer_ = tuning::kTakeOffStretchSeconds;
    squashTimer_ = 0.0f;
    // Both grace periods are used up by the jump. A coyoteTimer left running would allow a second
    // jump in mid-air, and a jumpAgainTimer left running could fire another on landing.
    coyoteTimer = 0.0f;
    jumpAgainTimer = 0.0f;
    ySpeed = jumpSpeed;
    engine::audio::PlayAt("jump", transform().position());
}

void PlayerController::WallProbes() {
    GameController* gc = GameController::instance.get();
    LevelController* level = LevelController::instance.get();
    if (!gc || !level) return;
    // Raised by 1 so that the level ray meets a side wall and does not skim the floor at the
    // runner's feet. It reaches 1 unit sideways, and a runner exactly at the pivot's x casts none.
    const glm::vec3 from = transform().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    const uint32_t mask = gc->GetLayerMaskSolid();
    engine::PhysicsWorld& physics = engine::PhysicsOf(engine());
    engine::RaycastHit hit;
    // Only a wall on the runner's side of the pivot turns the tunnel: the ray towards the
    // other side could change nothing, so it is not cast.
    const float x = from.x;
    const float pivotX = level->GetRotateControllerPosX();
    if (x < pivotX) {
        if (physics.Raycast(from, {-1.0f, 0.0f, 0.0f}, 1.0f, mask, hit)) level->RotateLevelLeft();
    } else if (x > pivotX) {
        if (physics.Raycast(from, {1.0f, 0.0f, 0.0f}, 1.0f, mask, hit)) level->RotateLevelRight();
    }
}

// The order matters. Timers run down first, then the score is passed on, then the gauge shows the
// result. Input comes before the vertical speed, so a jump moves the runner in the same frame, and
// the grounded state is read again after the move to detect landings and take-offs.
void PlayerController::RunningUpdate(float dt) {
    engine::CharacterMover* mover = charComp.get();
    GameController* gc = GameController::instance.get();
    if (!mover || !gc) return;
    UpdateTimers(dt);
    DoScoreTimer();
    UpdateFuelGauge();

    // Below floor level the probes stop, so a runner falling through a gap cannot turn the tunnel
    // by passing close to a wall.
    if (transform().position().y >= 0.0f) WallProbes();

    const engine::Input& input = engine().input();
    // A finger already down when the runner starts listening steers from where it is now,
    // not from a press position never recorded.
    if (input.PointerPressed() || (!pressListening_ && input.PointerHeld())) mousePosDown = input.PointerPosition();
    pressListening_ = true;
    if (input.PointerHeld()) {
        // Measured from the press point, not from the previous frame: a finger held still keeps
        // its heading, and one brought back to where it went down steers straight ahead. The clamp
        // limits the heading however long the drag is.
        const float yaw = std::clamp((mousePosDown.x - input.PointerPosition().x) * dragSpeed * dragDirection, -tuning::kRunnerMaxYawDegrees,
                                     tuning::kRunnerMaxYawDegrees);
        rotationDirection = Yaw(yaw);
        rotationSpeed = rotationSpeedGround;
    }
    if (input.PointerReleased()) {
        // Just the rate changes here. The heading of the last drag stays, so the jump carries on
        // in that direction until the landing straightens it.
        rotationSpeed = rotationSpeedJump;
        if (mover->isGrounded() || coyoteTimer > 0.0f) {
            Jump();
        } else {
            // Too early to jump: the release is remembered, and the landing code below jumps if
            // the runner touches down before this runs out.
            jumpAgainTimer = maxJumpAgainTimer;
        }
    }

    const LevelController* level = LevelController::instance.get();
    if (!level || level->canRotateLevel()) {
        // The mover can still report ground in the frame of a jump, when ySpeed is already
        // jumpSpeed. The half-speed test sends that case to the gravity branch, so the -5 that
        // holds a running runner down does not wipe out the take-off.
        if (mover->isGrounded() && ySpeed < jumpSpeed * 0.5f) {
            ySpeed = -5.0f;
        } else {
            // Limited to 20 both ways, so a long fall does not keep gaining speed.
            ySpeed = std::clamp(ySpeed + gravity * dt, -20.0f, 20.0f);
        }
    } else {
        ySpeed = 0.0f;  // the tunnel is turning: hold the height
    }

    Turn(dt);
    const glm::vec3 f = transform().forward();
    // Taken after Turn, so the move follows this frame's heading. The y of forward is left out:
    // height changes come from ySpeed alone.
    moveDirection = {f.x * moveSpeed, ySpeed, f.z * moveSpeed};
    mover->Move(moveDirection * dt);

    const bool grounded = mover->isGrounded();
    if (inAir && grounded) {
        inAir = false;
        SetTrigger("move");
        // Every landing aims the runner straight ahead again; a finger still held sets its own
        // heading in the next frame.
        rotationDirection = kIdentityRotation;
        rotationSpeed = rotationSpeedJump;
        gc->VibratePop();
        engine::audio::PlayAt("land", transform().position());
        squashTimer_ = tuning::kLandingSquashSeconds;
        // Not while the tunnel turns: then the wall coming down meets the feet, not a jump's end,
        // and dust thrown along the old floor would run into that wall.
        const LevelController* turning = LevelController::instance.get();
        RunFeedback* fx = RunFeedback::instance.get();
        if (fx && (!turning || turning->canRotateLevel())) fx->Landing(transform().position(), transform().rotation());
        // ySpeed still holds the speed of the fall here, since it is set to -5 in the next frame
        // at the earliest. This test must stay ahead of the Jump below, which overwrites it.
        if (ySpeed <= tuning::kHardLandingFallSpeed) Shake(tuning::kShakeHardLandingSeconds);
        // Jump also clears the squash timer set above, so a remembered jump shows the stretch at
        // once.
        if (jumpAgainTimer > 0.0f) Jump();
    } else if (!inAir && !grounded) {
        inAir = true;
        SetTrigger("air");
        // Grace for running off an edge, where ySpeed is below zero. After a jump it is normally
        // still positive, so leaving the floor that way earns no second jump; the 0 held during a
        // tunnel turn earns none either.
        if (ySpeed < 0.0f) coyoteTimer = maxCoyoteTimer;
    }
    if (engine::Animator* a = animComp.get()) a->SetFloat(gravityHash, ySpeed);
    // After the landing and jump code, so a squash or stretch that began in this frame is already
    // visible in it.
    UpdatePose(dt);

    if (transform().position().y < -1.0f) {
        // OnFrame comes here with no game over set, but a call made earlier in this frame may have
        // raised one; the fall's sound, shake and effect are then left out.
        if (!gc->gameOver()) {
            engine::audio::PlayAt("fall", transform().position());
            Shake(tuning::kShakeFallSeconds);
            if (RunFeedback* fx = RunFeedback::instance.get()) fx->Fall();
        }
        gc->CallGameOver(2.5f);
        if (CameraController* cam = CameraController::instance.get()) cam->UpdateCameraTarget(nullptr);
    }
}

// ---------------------------------------------------------------- after a turn

void PlayerController::AfterRotate() {
    // A small step down brings the mover into contact with the floor now beneath it and renews its
    // grounded state, which the delayed check relies on.
    if (engine::CharacterMover* mover = charComp.get()) mover->Move({0.0f, -0.3f, 0.0f});
    Schedule("CheckAnimationAfterRotation", 0.4f, [this] { CheckAnimationAfterRotation(); });
}

void PlayerController::CheckAnimationAfterRotation() {
    Cancel("CheckAnimationAfterRotation");
    const engine::CharacterMover* mover = charComp.get();
    if (!mover || !mover->isGrounded()) return;
    engine::Animator* a = animComp.get();
    if (!a) return;
    // While two states blend, the current one is still the old one. Looking at the next state
    // avoids a second "move" trigger when the model is already on its way there.
    const engine::AnimatorStateInfo state = a->IsInTransition(0) ? a->GetNextStateInfo(0) : a->GetCurrentStateInfo(0);
    if (!state.IsName("Move")) a->SetTrigger("move");
}

// ---------------------------------------------------------------- colour, contacts, fuel

void PlayerController::PrepareColorOverride() {
    // Emptied before the search: if no model or renderer is found, SwapMaterialColor finds nothing
    // to tint and still updates the gauges and the colour parts.
    currentRenderer.Reset();
    currentMaterials.clear();
    materialPropertyBlocks.clear();
    engine::GameObject* model = nullptr;
    const int chosen = CheatCharacter();
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < characters.size()) model = characters[static_cast<std::size_t>(chosen)].get();
    engine::Renderer* r = model ? model->GetComponentInChildren<engine::Renderer>() : nullptr;
    if (!r) return;
    currentRenderer = r;
    r->GetMaterials(currentMaterials);
    materialPropertyBlocks.assign(currentMaterials.size(), engine::MaterialPropertyBlock{});
    // Each block starts from what the renderer already holds for that material, so writing it back
    // with a new tint keeps the other overrides.
    for (std::size_t i = 0; i < materialPropertyBlocks.size(); ++i) r->GetPropertyBlock(materialPropertyBlocks[i], i);
}

// rgba is filled for a known colour alone, so each use of it is guarded. For an unknown index the
// blocks go back with their old tint, the gauges keep their colour, and UpdateColors shows the
// blue parts.
void PlayerController::SwapMaterialColor(int color) {
    glm::vec4 rgba;
    const bool known = ColorOf(color, rgba);
    if (engine::Renderer* r = currentRenderer.get()) {
        for (std::size_t i = 0; i < currentMaterials.size() && i < materialPropertyBlocks.size(); ++i) {
            if (known) materialPropertyBlocks[i].SetColor(kTintColorProperty, rgba);
            r->SetPropertyBlock(materialPropertyBlocks[i], i);
        }
    }
    if (known) {
        for (const auto& gauge : fuelGauges) {
            if (engine::ui::Image* g = gauge.get()) g->SetColor(rgba);
        }
    }
    if (CharacterColorUpdater* c = colorComp.get()) c->UpdateColors(color);
}

void PlayerController::OnTriggerEnter(engine::Collider& other) {
    if (!active) return;
    engine::GameObject& o = other.gameObject();
    if (o.CompareTag(kTagColorChanger)) {
        const ColorChanger* pad = o.GetComponent<ColorChanger>();
        if (!pad) return;
        const int newColor = pad->colorChange();
        // OnTriggerStay compares walls with the controller's colour, so it has to change together
        // with the look.
        if (GameController* gc = GameController::instance.get()) gc->UpdateCharacterColor(newColor);
        SwapMaterialColor(newColor);
        engine::audio::PlayAt("pad", o.transform().position());
        if (RunFeedback* fx = RunFeedback::instance.get()) fx->Pad(newColor, transform().position());
    } else if (o.CompareTag(kTagSpaceship)) {
        GetInsideSpaceship(o);
    }
}

void PlayerController::OnTriggerStay(engine::Collider& other) {
    if (!active) return;
    engine::GameObject& o = other.gameObject();
    if (!o.CompareTag(kTagWall)) return;
    const Wall* wall = WallOf(other);
    const GameController* gc = GameController::instance.get();
    if (!wall || !gc) return;
    // A matching wall wins over a wrong one between two score ticks, in whichever order they are
    // touched: wrong then right goes from -1 to 1, right then wrong stays at 1. Neutral walls
    // leave the cache as it is.
    if (wall->wallType() == gc->characterColor()) {
        scoreCache = 1;
    } else if (wall->wallType() != kWallNeutral && scoreCache <= 0) {
        scoreCache = -1;
    }
}

// Remembers the last few walls touched, because OnTriggerStay asks again for as long as a contact
// lasts. A remembered pair is used if its wall still lives on the collider's object; otherwise it
// is looked up afresh. Colliders without a Wall are not stored and give null.
const Wall* PlayerController::WallOf(engine::Collider& other) {
    std::size_t slot = nextWallSeen_;
    for (std::size_t i = 0; i < wallsSeen_.size(); ++i) {
        if (wallsSeen_[i].collider.get() != &other) continue;
        // Still the object's first live Wall: components are only ever added after it.
        const Wall* w = wallsSeen_[i].wall.get();
        if (w && !w->destroyed() && &w->gameObject() == &other.gameObject()) return w;
        // A stale pair is replaced in its own slot, so a collider does not take up two.
        slot = i;
        break;
    }
    Wall* w = other.gameObject().GetComponent<Wall>();
    if (!w) return nullptr;
    wallsSeen_[slot] = {&other, w};
    // The ring moves on when its own slot was filled; refreshing a pair elsewhere pushes no other
    // wall out.
    if (slot == nextWallSeen_) nextWallSeen_ = (nextWallSeen_ + 1) % wallsSeen_.size();
    return w;
}

// However many walls are touched, one step of +1 or -1 goes out per interval. After a pause the
// timer has run out, so the first contact counts at the next call; a contact during the interval
// waits in scoreCache, even if it has ended by then.
void PlayerController::DoScoreTimer() {
    if (updateScoreTimer > 0.0f || scoreCache == 0) return;
    GameController* gc = GameController::instance.get();
    if (gc) gc->UpdateScore(scoreCache);
    // Reads the score after UpdateScore, so the tick sounds for the new amount.
    sounds::PlayFuelTick(scoreCache > 0, gc ? gc->characterScore() : 0, GameController::maxGUIFuel, transform().position());
    updateScoreTimer = scoreCache > 0 ? tuning::kFuelGainIntervalSeconds : tuning::kFuelDrainIntervalSeconds;
    scoreCache = 0;
}

void PlayerController::UpdateFuelGauge() {
    const GameController* gc = GameController::instance.get();
    const float tank = static_cast<float>(gc ? gc->GetMaxFuelTank() : GameController::maxTankFuel);
    const float f = static_cast<float>(gc ? gc->characterScore() : 0);
    float fill[2] = {0.0f, 0.0f};
    // The first gauge fills before the second: with a tank of 10, a score of 14 gives 1.0 and 0.4,
    // exactly 10 gives 1.0 and 0, and 20 or more fills both. A score of zero or less leaves both
    // empty.
    if (f >= 2.0f * tank) {
        fill[0] = fill[1] = 1.0f;
    } else if (f > tank) {
        fill[0] = 1.0f;
        fill[1] = (f - tank) / tank;
    } else if (f > 0.0f) {
        fill[0] = f / tank;
    }
    for (std::size_t i = 0; i < fuelGauges.size() && i < 2; ++i) {
        if (engine::ui::Image* g = fuelGauges[i].get()) g->SetFillAmount(fill[i]);
    }
}

void PlayerController::JumpToSpaceship(engine::GameObject* newSpaceship) {
    // FlyToSpaceship reads this target each frame; with none set, the runner stays where it is.
    spaceship = newSpaceship ? &newSpaceship->transform() : nullptr;
    SetTrigger("air");
    // The bonus flight bypasses RunningUpdate, which otherwise feeds this parameter, so a fixed
    // falling value is set once.
    if (engine::Animator* a = animComp.get()) a->SetFloat("gravity", -5.0f);
}

void PlayerController::GetInsideSpaceship(engine::GameObject& newSpaceship) {
    isInSpaceship = true;
    // Switched off before the runner is attached and placed at the rocket's origin: from here the
    // parent carries it, and the mover must not move it separately.
    if (engine::CharacterMover* mover = charComp.get()) mover->SetEnabled(false);
    transform().SetParent(&newSpaceship.transform(), true);
    transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    for (const auto& c : characters) {
        if (c) c->SetActive(false);
    }
    engine::audio::PlayAt("board", transform().position());
    if (SpaceshipController* ship = newSpaceship.GetComponent<SpaceshipController>()) ship->ActivateSpaceship(&gameObject());
}

}  // namespace game
