/*
 * Runs a developer menu that sits behind a button sequence and a password, showing one of three
 * panels at a time. The sequence leads to the password screen, or straight to the menu once a
 * password has matched. Controls pass floats, which are cut to whole numbers and kept in fields
 * that the rest of the game reads. A chosen level is only noted at first; the frame step loads it
 * after a short delay unless the menu is closed before then.
 */
#include "game/devtools/CheatController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/checksum/checksum.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/common/SceneNames.h"
#include "game/devtools/CheatPasswordHash.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {
namespace {

// Sliders give floats; the menu wants whole numbers, truncated toward zero.
int Truncate(float value) {
    // Converting a float outside int's range is undefined, so these tests must come before the
    // cast. INT32_MAX has no exact float and the literal rounds up to 2147483648, which is why the
    // comparison includes equality.
    if (!std::isfinite(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

// A decimal number with no trailing zeros and no point for whole numbers ("3", "3.5").
std::string PlainNumber(float value) {
    if (!std::isfinite(value)) return "0";
    char text[64];
    // Six decimals always put a point in the text, so stripping zeros stops there: 10 goes from
    // "10.000000" to "10." to "10" and keeps its own zero. The longest float needs 47 characters,
    // which fits the buffer.
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    std::string out = text;
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

const char* CharacterLabel(int character) {
    switch (character) {
        case 1: return "CHARACTER: FEMALE";
        case 2: return "CHARACTER: HC";
        default: return "CHARACTER: SPACE";
    }
}

// An absent label is skipped, so the menu's controls still work without it.
void SetLabel(const engine::Ref<engine::ui::Text>& label, std::string text) {
    if (label) label->SetText(std::move(text));
}

}  // namespace

CheatController::CheatController() : cheatPasswordHash_(cheat_password::kHash) {}

void CheatController::OnCreated() {
    cheatShowGameplayGUI_ = true;
    loadDelay_ = 0.0f;
    cheatCharacter_ = 0;
    newLevel_ = 0;
    loadNewLevel_ = false;
    Show(cheatMenuUnlock, true);
    Show(cheatMenuPassword, false);
    Show(cheatMenuMain, false);
}

void CheatController::OnFrame() {
    if (!loadNewLevel_) return;
    // The frame that uses up the delay still returns, and the next one loads. With frames of 0.25
    // s, a delay of 0.5 s is spent in two frames and the load comes on the third.
    if (loadDelay_ > 0.0f) {
        loadDelay_ -= engine().clock().deltaTime();
        return;
    }
    // Cleared first so that one choice asks for one load.
    loadNewLevel_ = false;
    GameData::level = newLevel_;
    engine().LoadScene(kSceneLevel);
}

// ---------------------------------------------------------------- unlocking

void CheatController::CheatUnlockButtonPressed(int value) {
    if (engine::platform::App().platform == engine::platform::Platform::DesktopEditor) {
        OpenMenu();
        return;
    }
    // The sequence is 0, 1, 0, tracked by two fields: the loop number and the button expected
    // next. A wrong press returns to the start and does not count as a new first press, so 0, 0,
    // 1, 0 does not open anything.
    if (cheatMenuLoop_ == 0 && nextCheatButtonToPress_ == 0 && value == 0) {
        nextCheatButtonToPress_ = 1;
    } else if (cheatMenuLoop_ == 0 && nextCheatButtonToPress_ == 1 && value == 1) {
        cheatMenuLoop_ = 1;
        nextCheatButtonToPress_ = 0;
    } else if (cheatMenuLoop_ == 1 && nextCheatButtonToPress_ == 0 && value == 0) {
        cheatMenuLoop_ = 0;
        if (cheatMenuUnlocked_) OpenMenu();
        else ShowPasswordScreen();
    } else {
        cheatMenuLoop_ = 0;
        nextCheatButtonToPress_ = 0;
    }
}

void CheatController::ShowPasswordScreen() {
    cheatPasswordEntered_.clear();
    if (cheatPasswordField) cheatPasswordField->SetTextWithoutNotify("");
    Show(cheatMenuUnlock, false);
    Show(cheatMenuPassword, true);
    Show(cheatMenuMain, false);
}

void CheatController::CheatPasswordEntered(const std::string& value) { cheatPasswordEntered_ = value; }

void CheatController::CheatCheckPassword() {
    // Guessing is kept slow: one check a frame however often the button is pressed, and
    // after a few wrong ones in a row a wait (doubling up to a minute) before the next.
    const engine::FrameClock& clock = engine().clock();
    if (checkedThisFrame_ && lastCheckFrame_ == clock.frameCount()) return;
    // A press during the wait returns before anything is counted, so it neither lengthens the wait
    // nor adds to the wrong answers.
    if (clock.realtimeSinceStartup() < nextCheckAt_) return;
    checkedThisFrame_ = true;
    lastCheckFrame_ = clock.frameCount();
    ++passwordChecks_;
    // Hash what was typed the way the build hashed the password; the text itself goes nowhere.
    const std::string typed = engine::SaltedHashHex(cheat_password::kSalt, cheatPasswordEntered_, cheat_password::kRounds);
    if (!engine::ConstantTimeEquals(typed, cheatPasswordHash_)) {
        if (++wrongInARow_ >= kFreeWrongPasswords) {
            // The wait runs 1, 2, 4, 8, 16, 32 seconds, then 60: the cap of 6 doublings gives 64,
            // which the outer minimum lowers, and it also keeps the shift small however many wrong
            // answers follow.
            const int doublings = std::min(wrongInARow_ - kFreeWrongPasswords, 6);
            nextCheckAt_ = clock.realtimeSinceStartup() + std::min(60.0, static_cast<double>(1 << doublings));
        }
        return;
    }
    wrongInARow_ = 0;
    cheatMenuUnlocked_ = true;
    cheatPasswordEntered_.clear();
    if (cheatPasswordField) cheatPasswordField->SetTextWithoutNotify("");
    OpenMenu();
}

void CheatController::OpenMenu() {
    Show(cheatMenuUnlock, false);
    Show(cheatMenuPassword, false);
    Show(cheatMenuMain, true);
    // Starts from the level in play, so the field, slider and label agree. Levels count from 0 but
    // are shown from 1: level 0 reads "LEVEL: 1".
    newLevel_ = GameData::level;
    if (cheatLevelSlider) cheatLevelSlider->SetValueWithoutNotify(static_cast<float>(GameData::level));
    SetLabel(cheatLevelText, "LEVEL: " + std::to_string(static_cast<long long>(GameData::level) + 1));
}

void CheatController::CloseCheatMenu() {
    cheatMenuLoop_ = 0;
    nextCheatButtonToPress_ = 0;
    Show(cheatMenuUnlock, true);
    Show(cheatMenuPassword, false);
    Show(cheatMenuMain, false);
    // Drops a level choice whose delay has not run out, so the menu must stay open until the load
    // happens. Restarting from the menu cancels it too, as that also ends here.
    loadNewLevel_ = false;
}

// ---------------------------------------------------------------- the menu's controls

void CheatController::CheatRestart() {
    if (GameController* gc = GameController::instance.get()) gc->ResetGame();
    CloseCheatMenu();
}

void CheatController::CheatUpdateGameplayGUI() {
    cheatShowGameplayGUI_ = !cheatShowGameplayGUI_;
    if (GameController* gc = GameController::instance.get()) {
        gc->ActivateDebugMessage(std::string("SHOW GAMEPLAY GUI: ") + (cheatShowGameplayGUI_ ? "True" : "False"), 2.0f);
    }
}

void CheatController::CheatUpdateTheme(float value) {
    // Widened before adding 1, because a value pinned at INT32_MAX would overflow an int.
    SetLabel(cheatThemeText, "THEME: " + std::to_string(static_cast<long long>(Truncate(value)) + 1));
    engine::log::Info("Add code to load new theme");
}

void CheatController::CheatUpdateCharacter(float value) {
    const int n = Truncate(value);
    // The test sees the truncated number, so 2.9 counts as 2 and -0.5 as 0. Anything else falls
    // back to 0, which keeps the stored model within 0 to 2, and the round is reset either way.
    if (n >= 0 && n <= 2) {
        cheatCharacter_ = n;
    } else {
        engine::log::Error("Character not found");
        cheatCharacter_ = 0;
    }
    SetLabel(cheatCharacterText, CharacterLabel(cheatCharacter_));
    if (GameController* gc = GameController::instance.get()) gc->ResetGame();
}

void CheatController::CheatLoadNewLevel(float value) {
    newLevel_ = Truncate(value);
    SetLabel(cheatLevelText, "LEVEL: " + std::to_string(static_cast<long long>(newLevel_) + 1));
    loadNewLevel_ = true;
    // Each change starts the half second again, so dragging the slider across several levels loads
    // only the one it rests on.
    loadDelay_ = 0.5f;
}

void CheatController::CheatLoadNewMarketingLevel(float value) {
    SetLabel(cheatMarketingLevelText, "UA LEVEL: " + PlainNumber(value + 1.0f));
    engine::log::Info("Add code to load new marketing level");
}

void CheatController::ShowAdBanner() {
    bannerVisible_ = !bannerVisible_;
    SetLabel(bannerStatus, "Not set up");
}

void CheatController::ShowAdInterstitial() { RunAdTest(showInterstitial_, interstitialStatus); }

void CheatController::ShowAdRewarded() { RunAdTest(showRewarded_, rewardedStatus); }

// Each kind of test passes its own flag and label, so one does not block the other.
void CheatController::RunAdTest(bool& underWay, const engine::Ref<engine::ui::Text>& status) {
    if (underWay) return;
    SetLabel(status, "Showing...");
    underWay = true;
    // No advertising service is connected to this menu.
    SetLabel(status, "Not set up");
    underWay = false;
}

}  // namespace game
