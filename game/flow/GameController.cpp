/*
 * Runs a round from start to its end and keeps its scores, colour and menus in step. Two flags,
 * gameStarted_ and gameOver_, decide which calls take effect; the ending calls set gameOver_ at
 * once and leave their menu or reload to a named delayed call. Each scene load comes back through
 * OnSceneLoaded to ResetScene, which drops pending calls and clears the round. Menus are optional
 * throughout, so the rules work without them. It also recycles cloud effects, gates haptics by the
 * player's setting and adapts the render scale to the measured frame rate.
 */
#include "game/flow/GameController.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/common/Rotations.h"
#include "game/common/SceneNames.h"
#include "game/flow/DestroyTimer.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuManager.h"

namespace game {
namespace {

std::string ProgressionName() { return "level_" + std::to_string(GameData::level); }

}  // namespace

// ---------------------------------------------------------------- lifecycle

void GameController::OnCreated() {
    // The first controller wins; a later one, such as a scene's own copy, removes itself.
    if (instance) {
        engine().Destroy(gameObject());
        return;
    }
    instance = this;
}

void GameController::OnActivated() { engine().sceneLoaded.Add(this, &GameController::OnSceneLoaded); }

void GameController::OnStarted() {
    renderSettings_ = &engine().renderSettings();
    DeactivateDebugMessage();
    if (MenuManager* m = menu()) {
        m->DisableGUI();
        if (!InInitScene()) m->LoadMenuMain();
    }
    engine::haptics::Initialize();
}

void GameController::OnFrame() {
    if (engine().input().KeyDown(engine::Key::R)) {
        ResetGame();
        return;
    }
    AdaptQuality();
}

void GameController::OnDeactivated() {
    CancelAll();
    engine().sceneLoaded.Remove(this, &GameController::OnSceneLoaded);
    engine::haptics::Cancel();
}

void GameController::OnDestroyed() {
    // The check keeps a destroyed duplicate from clearing the pointer to the controller still in
    // use.
    if (instance == this) instance.Reset();
}

void GameController::OnQuit() {
    // This is the time of the whole run, so adding it twice in one process would count the run
    // twice.
    GameData::playTime += static_cast<float>(engine().clock().realtimeSinceStartup());
    GameData::SaveGameData();
}

void GameController::OnSceneLoaded(const std::string&) { ResetScene(); }

void GameController::ResetScene() {
    // A game over or reset still pending from the last round must not fire into the new scene.
    CancelAll();
    engine().clock().SetTimeScale(1.0f);
    if (InInitScene()) return;
    DeactivateDebugMessage();
    if (MenuManager* m = menu()) {
        m->DisableGUI();
        m->LoadMenuMain();
    }
    gameStarted_ = false;
    gameOver_ = false;
    bonusSectionActive_ = false;
    characterColor_ = 0;
    characterScore_ = 0;
    levelScore_ = 0;
}

bool GameController::InInitScene() const { return engine().activeSceneName() == kSceneInit; }

MenuManager* GameController::menu() const { return menuComp.get(); }

CheatSwitches* GameController::GetCheatController() const { return cheatComp.get(); }

// ---------------------------------------------------------------- round

void GameController::StartGame() {
    if (InInitScene()) return;
    engine::analytics::ProgressionEvent(engine::analytics::ProgressionStatus::Start, ProgressionName());
    if (MenuManager* m = menu()) {
        m->DisableGUI();
        m->LoadMenuGameplay();
        m->SetColor();
    }
    gameStarted_ = true;
    gameOver_ = false;
    // Raised last, so listeners already see the round as started.
    onStart.Raise();
}

void GameController::StartBonusSection() {
    if (gameOver_ || bonusSectionActive_) return;
    bonusSectionActive_ = true;
}

void GameController::CallGameOver(float callTimer) {
    // gameOver_ is a latch shared with CallGameComplete and DebugRestart: the first ending wins,
    // and later ones neither report nor schedule anything.
    if (gameOver_) return;
    engine::analytics::ProgressionEvent(engine::analytics::ProgressionStatus::Fail, ProgressionName());
    gameOver_ = true;
    Schedule("GameOverFunction", callTimer, [this] { GameOverFunction(); });
    onGameOver.Raise();
}

void GameController::GameOverFunction() {
    Cancel("GameOverFunction");
    if (MenuManager* m = menu()) {
        m->DisableGUI();
        m->LoadMenuGameOver();
    }
}

void GameController::CallGameComplete(float callTimer) {
    if (gameOver_) return;
    // Must come before the level is raised, since ProgressionName reads GameData::level: finishing
    // level 4 reports level_4, then saves 5.
    engine::analytics::ProgressionEvent(engine::analytics::ProgressionStatus::Complete, ProgressionName());
    gameOver_ = true;
    if (MenuManager* m = menu()) m->DisableGUI();
    Schedule("GameComplete", callTimer, [this] { GameComplete(); });
    GameData::level += 1;
    // Saved now rather than after callTimer, so closing the game during the delay doesn't lose the
    // level.
    GameData::SaveGameData();
    onGameComplete.Raise();
}

void GameController::GameComplete() {
    Cancel("GameComplete");
    if (MenuManager* m = menu()) {
        m->DisableGUI();
        m->LoadMenuGameComplete();
    }
}

// Resumes a finished round without a scene load, so scores and colour are left as they are here;
// ResetGame is the full reload.
void GameController::RestartGame() {
    if (!gameStarted_ || !gameOver_) return;
    gameOver_ = false;
    onRestart.Raise();
}

void GameController::DebugRestart(const std::string& message, float delayTimer) {
    if (gameOver_) return;
    // Closes the round during the delay, so neither ending can be called before the reload.
    gameOver_ = true;
    GameData::SaveGameData();
    engine::log::Error(message);
    Schedule("ResetGame", delayTimer, [this] { ResetGame(); });
}

void GameController::ResetGame() {
    Cancel("ResetGame");
    gameStarted_ = false;
    gameOver_ = false;
    // Scores, colour and the bonus flag are not cleared here but by ResetScene, once the load is
    // reported.
    engine().LoadScene(engine().activeSceneName());
}

void GameController::LoadNextLevel() {
    // CallGameComplete has already raised the level, so this only mends a negative value before
    // loading.
    if (GameData::level < 0) GameData::level = 0;
    engine().LoadScene(kSceneLevel);
}

void GameController::BonusSectionComplete(int newMultiplier) { levelScore_ = levelScore_ * newMultiplier; }

// ---------------------------------------------------------------- score, fuel, colour

void GameController::UpdateScore(int newAmountToAdd) {
    // Losses touch only characterScore_, which stops at 0: with both scores at 3, adding -5 leaves
    // levelScore_ at 3 and characterScore_ at 0.
    if (newAmountToAdd >= 1) levelScore_ += newAmountToAdd;
    characterScore_ = std::max(0, characterScore_ + newAmountToAdd);
    if (MenuManager* m = menu()) {
        m->SetLevelScore();
        m->SetCharacterScore();
    }
}

void GameController::DecreaseFuel(int newScore) {
    // Despite the method's name, newScore is the new value itself, not an amount to take away.
    characterScore_ = std::max(0, newScore);
    if (MenuManager* m = menu()) m->SetCharacterScore();
}

void GameController::UpdateCharacterColor(int newColor) {
    characterColor_ = newColor;
    if (MenuManager* m = menu()) m->SetColor();
}

void GameController::SetLevelProgress(float newValue) {
    if (MenuManager* m = menu()) m->SetLevelProgress(newValue);
}

// ---------------------------------------------------------------- effects and haptics

void GameController::CreateCloudFX(glm::vec3 newPos, glm::quat newRot) {
    if (!fxCloud) return;
    // Clouds come every 0.2 s while the runner runs: a few copies are made once and shown
    // again, so running allocates nothing. They belong to the scene and go with it.
    engine::GameObject* cloud = nullptr;
    for (const auto& c : cloudPool_) {
        // An inactive cloud is one whose recycled DestroyTimer has run out, or one not shown yet.
        if (c && !c->activeSelf()) {
            cloud = c.get();
            break;
        }
    }
    if (!cloud) {
        // Clouds that went with their scene leave dead references; they must go before the size
        // check and the pick below, which uses its entry unchecked.
        cloudPool_.erase(std::remove_if(cloudPool_.begin(), cloudPool_.end(), [](const auto& c) { return !c; }), cloudPool_.end());
        cloudPool_.reserve(kCloudPool);
        if (cloudPool_.size() >= kCloudPool) {
            cloud = cloudPool_[nextCloud_++ % cloudPool_.size()].get();  // all busy: reuse the oldest
            // Switching it off cancels the old DestroyTimer, and switching it on below starts a
            // full new lifetime; otherwise the old timer would hide the moved cloud early.
            cloud->SetActive(false);
        } else {
            cloud = &engine().Instantiate(fxCloud, newPos, newRot, cloudFrame_.get());
            // Without this the timer would destroy the cloud, and the pool would have to make
            // another.
            if (DestroyTimer* t = cloud->GetComponent<DestroyTimer>()) t->recycle = true;
            cloudPool_.push_back(cloud);
            return;
        }
    }
    cloud->transform().SetPosition(newPos);
    cloud->transform().SetRotation(newRot);
    cloud->SetActive(true);
}

// Fills the pool ahead of the run, with frame as the parent of these and later clouds. Clearing
// drops only the references; earlier clouds are not destroyed here.
void GameController::PrepareCloudFX(engine::Transform* frame) {
    cloudFrame_ = frame;
    cloudPool_.clear();
    nextCloud_ = 0;
    if (!fxCloud) return;
    cloudPool_.reserve(kCloudPool);
    for (std::size_t i = 0; i < kCloudPool; ++i) {
        engine::GameObject& cloud = engine().Instantiate(fxCloud, glm::vec3(0.0f), kIdentityRotation, frame);
        if (DestroyTimer* t = cloud.GetComponent<DestroyTimer>()) t->recycle = true;
        if (engine::ParticleEmitter* puff = cloud.GetComponent<engine::ParticleEmitter>()) puff->Prepare();
        cloud.SetActive(false);  // never started until it is first shown
        cloudPool_.push_back(cloud);
    }
}

void GameController::CreateConfettiBurst(glm::vec3 newPos, glm::quat newRot) {
    if (fxConfettiBurst) engine().Instantiate(fxConfettiBurst, newPos, newRot);
}

void GameController::CreateMultiplierFX(glm::vec3 newPos) {
    if (fxMultiplier) engine().Instantiate(fxMultiplier, newPos, kIdentityRotation);
}

void GameController::VibratePop() {
    if (GameData::vibrationsActive) engine::haptics::Pop();
}
void GameController::VibratePeek() {
    if (GameData::vibrationsActive) engine::haptics::Peek();
}
void GameController::VibrateNope() {
    if (GameData::vibrationsActive) engine::haptics::Nope();
}

// ---------------------------------------------------------------- debug message

void GameController::ActivateDebugMessage(const std::string& newMessage, float hideTimer) {
    if (MenuManager* m = menu()) m->SetDebugMessage(newMessage);
    // Drops the previous message's timer, which would otherwise blank this one early: a 3 s
    // message replaced after 2 s by another 3 s one clears at 5 s.
    Cancel("DeactivateDebugMessage");
    Schedule("DeactivateDebugMessage", hideTimer, [this] { DeactivateDebugMessage(); });
}

void GameController::DeactivateDebugMessage() {
    Cancel("DeactivateDebugMessage");
    if (MenuManager* m = menu()) m->SetDebugMessage("");
}

// ---------------------------------------------------------------- render scale

void GameController::AdaptQuality() {
    // Turns the average back into a sum so one more sample can join it: an average of 60 over one
    // frame, then a frame at 30, gives (60 + 30) / 2 = 45.
    averageFPS_ = averageFPS_ * static_cast<float>(qualityCheck_);
    const float dt = engine().clock().unscaledDeltaTime();
    qualityCheck_ += 1;
    averageFPS_ = (averageFPS_ + 1.0f / dt) / static_cast<float>(qualityCheck_);
    if (qualityCheck_ == maxQualityCheck_) {
        if (renderSettings_) {
            const float s = renderSettings_->renderScale;
            // Scales towards 60 frames a second, within half and full size: an average of 45 at
            // scale 1.0 gives 0.75, and 80 at 0.75 gives 1.0 again.
            renderSettings_->renderScale = std::clamp(averageFPS_ / 60.0f * s, 0.5f, 1.0f);
        }
        averageFPS_ = 0.0f;
        qualityCheck_ = 0;
    }
}

}  // namespace game
