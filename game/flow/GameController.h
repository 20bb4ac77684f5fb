// The hub of a round: its state, its four events, the screens, progress and analytics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"
#include "game/common/CheatSwitches.h"
#include "game/common/Tuning.h"

namespace game {

class MenuManager;

class GameController : public engine::Component {
public:
    using Callback = std::function<void()>;

    static inline engine::Ref<GameController> instance;

    engine::Ref<CheatSwitches> cheatComp;  // the developer menu
    engine::Ref<MenuManager> menuComp;
    uint32_t layerMaskSolid = 0;
    uint32_t layerMaskCharacter = 0;
    engine::Template fxCloud;
    engine::Template fxConfettiBurst;
    engine::Template fxMultiplier;
    engine::Event<> onStart;
    engine::Event<> onRestart;
    engine::Event<> onGameOver;
    engine::Event<> onGameComplete;
    bool bannerActive = false;
    int32_t bannerStart = 0;
    bool interstitialActive = false;
    float interstitialStart = 0.0f;

private:
    float averageFPS_ = 0.0f;
    int32_t qualityCheck_ = 0;
    const int32_t maxQualityCheck_ = 5;
    engine::RenderSettings* renderSettings_ = nullptr;
    bool gameStarted_ = false;
    bool gameOver_ = false;
    bool bonusSectionActive_ = false;
    int32_t characterColor_ = 0;
    int32_t characterScore_ = 0;
    int32_t levelScore_ = 0;
    static constexpr std::size_t kCloudPool = 8;
    std::vector<engine::Ref<engine::GameObject>> cloudPool_;
    std::size_t nextCloud_ = 0;
    engine::Ref<engine::Transform> cloudFrame_;

public:
    static constexpr int32_t maxTankFuel = tuning::kFuelTankSize;
    static constexpr int32_t maxGUIFuel = tuning::kFuelShownMax;

    bool gameStarted() const { return gameStarted_; }
    bool gameOver() const { return gameOver_; }
    bool bonusSectionActive() const { return bonusSectionActive_; }
    int32_t characterColor() const { return characterColor_; }
    int32_t characterScore() const { return characterScore_; }
    int32_t levelScore() const { return levelScore_; }
    float averageFPS() const { return averageFPS_; }
    int32_t qualityCheck() const { return qualityCheck_; }

    // Round lifecycle
    void StartGame();
    void StartBonusSection();
    void CallGameOver(float callTimer);
    void CallGameComplete(float callTimer);
    void RestartGame();
    void DebugRestart(const std::string& message, float delayTimer);
    void ResetGame();
    void LoadNextLevel();
    void BonusSectionComplete(int newMultiplier);

    // Score, fuel and colour
    void UpdateScore(int newAmountToAdd);
    void DecreaseFuel(int newScore);
    void UpdateCharacterColor(int newColor);
    int32_t GetMaxFuelTank() const { return maxTankFuel; }
    int32_t GetMaxFuelGUI() const { return maxGUIFuel; }
    void SetLevelProgress(float newValue);

    uint32_t GetLayerMaskSolid() const { return layerMaskSolid; }
    uint32_t GetLayerMaskCharacter() const { return layerMaskCharacter; }
    CheatSwitches* GetCheatController() const;

    // Effects, each carrying its own lifetime: a dust cloud is one of a few shown again (in
    // the frame PrepareCloudFX gave), the others new top-level copies.
    void CreateCloudFX(glm::vec3 newPos, glm::quat newRot);
    // Makes the clouds' pool with the level, under `frame` (the tunnel's: a quarter turn
    // then carries each cloud along with the floor it rose from, instead of turning a wall
    // through it).
    void PrepareCloudFX(engine::Transform* frame);
    void CreateConfettiBurst(glm::vec3 newPos, glm::quat newRot);
    void CreateMultiplierFX(glm::vec3 newPos);

    // Haptics, only while vibrations are on.
    void VibratePop();
    void VibratePeek();
    void VibrateNope();

    void ActivateDebugMessage(const std::string& newMessage, float hideTimer);

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnStarted() override;
    void OnFrame() override;
    void OnDeactivated() override;
    void OnDestroyed() override;
    void OnQuit() override;

private:
    void GameOverFunction();
    void GameComplete();
    void DeactivateDebugMessage();
    void AdaptQuality();
    void OnSceneLoaded(const std::string& sceneName);
    void ResetScene();
    bool InInitScene() const;
    MenuManager* menu() const;
};

}  // namespace game
