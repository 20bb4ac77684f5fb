// The hidden developer menu. Two invisible buttons pressed in the order 0, 1, 0 open it;
// the first time in a run a password screen stands in between. The menu restarts the
// round, jumps to a level, picks the runner's model and hides the marked interface
// items. It sits under the kept round controller, so its choices survive scene reloads.
//
// The password is a build setting; the program holds only its salted hash (see
// cmake/CheatPassword.cmake) and compares hashes. The typed text is never logged or shown.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/core.h"
#include "engine/ui/ui.h"
#include "game/common/CheatSwitches.h"

namespace game {

class CheatController : public CheatSwitches {
public:
    engine::Ref<engine::GameObject> cheatMenuUnlock;
    engine::Ref<engine::GameObject> cheatMenuPassword;
    engine::Ref<engine::GameObject> cheatMenuMain;
    engine::Ref<engine::ui::Text> cheatThemeText;
    engine::Ref<engine::ui::Text> cheatCharacterText;
    engine::Ref<engine::ui::Text> cheatLevelText;
    engine::Ref<engine::ui::Text> cheatMarketingLevelText;
    engine::Ref<engine::ui::Text> bannerStatus;
    engine::Ref<engine::ui::Text> interstitialStatus;
    engine::Ref<engine::ui::Text> rewardedStatus;

private:
    bool bannerVisible_ = false;
    bool showInterstitial_ = false;
    bool showRewarded_ = false;
    bool cheatShowGameplayGUI_ = true;
    int32_t cheatCharacter_ = 0;
    int32_t newLevel_ = 0;
    bool loadNewLevel_ = false;
    float loadDelay_ = 0.0f;
    // In place of the password itself: its salted hash, made at build time.
    std::string cheatPasswordHash_;
    std::string cheatPasswordEntered_;
    bool cheatMenuUnlocked_ = false;
    int32_t cheatMenuLoop_ = 0;
    int32_t nextCheatButtonToPress_ = 0;
    // Wrong passwords in a row before each check waits (1 s, 2 s, ... up to 60 s of real time).
    static constexpr int kFreeWrongPasswords = 10;
    int wrongInARow_ = 0;
    double nextCheckAt_ = 0.0;
    bool checkedThisFrame_ = false;
    uint64_t lastCheckFrame_ = 0;
    int passwordChecks_ = 0;

public:
    // Set quietly to the level being played when the menu opens (scene data, optional).
    engine::Ref<engine::ui::Slider> cheatLevelSlider;
    // Emptied when the password screen opens (optional).
    engine::Ref<engine::ui::TextField> cheatPasswordField;

    CheatController();

    bool cheatShowGameplayGUI() const override { return cheatShowGameplayGUI_; }
    int32_t cheatCharacter() const override { return cheatCharacter_; }

    void CheatUnlockButtonPressed(int value);
    void CheatPasswordEntered(const std::string& value);
    // One check a frame at most, and a growing wait after a few wrong ones in a row.
    void CheatCheckPassword();
    // Passwords actually hashed and compared (tests).
    int passwordChecks() const { return passwordChecks_; }
    void CloseCheatMenu();
    void CheatRestart();
    void CheatUpdateGameplayGUI();
    void CheatUpdateTheme(float value);
    void CheatUpdateCharacter(float value);
    void CheatLoadNewLevel(float value);
    void CheatLoadNewMarketingLevel(float value);
    void ShowAdBanner();
    void ShowAdInterstitial();
    void ShowAdRewarded();

    // What tools and tests may look at.
    bool cheatMenuUnlocked() const { return cheatMenuUnlocked_; }
    bool loadNewLevel() const { return loadNewLevel_; }
    int32_t newLevel() const { return newLevel_; }
    bool bannerVisible() const { return bannerVisible_; }
    std::size_t enteredLength() const { return cheatPasswordEntered_.size(); }
    // For tests: compare against another hash instead of the build's.
    void UsePasswordHashForTests(std::string hash) { cheatPasswordHash_ = std::move(hash); }

protected:
    void OnCreated() override;
    void OnFrame() override;

private:
    void ShowPasswordScreen();
    void OpenMenu();
    void RunAdTest(bool& underWay, const engine::Ref<engine::ui::Text>& status);
    static void Show(const engine::Ref<engine::GameObject>& panel, bool on) {
        if (panel) panel->SetActive(on);
    }
};

}  // namespace game
