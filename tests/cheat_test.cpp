// The developer menu: unlock sequences, the password screen, the level slider's wait,
// the character choice surviving reloads, labels and the password kept secret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checksum/checksum.h"
#include "engine/platform/platform.h"
#include "game/devtools/CheatPasswordHash.h"
#include "game/flow/GameData.h"
#include "flow_fixture.h"

using game::GameData;

namespace {

const char* kPassword = PRISM_TEST_CHEAT_PASSWORD;

class CheatTest : public testing_support::FlowTest {
protected:
    bool PanelShown(const char* name) { return engine.FindObject(name)->activeInHierarchy(); }
    // "unlock", "password" or "menu": the one panel that shows.
    std::string Panel() {
        std::string out;
        if (PanelShown("CheatMenuUnlock")) out += "unlock";
        if (PanelShown("CheatMenuPassword")) out += "password";
        if (PanelShown("CheatMenuMain")) out += "menu";
        return out;
    }
    void Corners(const std::vector<int>& presses) {
        for (int p : presses) Press(p == 0 ? "CheatUnlock0" : "CheatUnlock1");
    }
    void Unlock() {
        Corners({0, 1, 0});
        Type("CheatPasswordField", kPassword);
        Press("CheatPasswordConfirm");
        ASSERT_EQ(Panel(), "menu");
    }
    std::string Label(const char* name) { return Find<engine::ui::Text>(name)->text(); }
};

TEST_F(CheatTest, UnlockSequences) {
    const struct {
        std::vector<int> presses;
        const char* panel;
    } cases[] = {
        {{0, 1, 0}, "password"},
        {{0, 0, 1, 0}, "unlock"},  // the second 0 resets; the 1 is a wrong first press; the last 0 starts anew
        {{0, 0, 1, 0, 1, 0}, "password"},
        {{1, 0, 1, 0}, "password"},  // opens at the fourth press
        {{1, 0, 1}, "unlock"},
        {{0, 1, 1, 0}, "unlock"},
    };
    for (const auto& c : cases) {
        cheat->CloseCheatMenu();  // back to the start, progress cleared
        ASSERT_EQ(Panel(), "unlock");
        Corners(c.presses);
        EXPECT_EQ(Panel(), c.panel) << ::testing::PrintToString(c.presses);
    }
    // The password screen's close button starts the sequence over.
    cheat->CloseCheatMenu();
    Corners({0, 1, 0});
    Press("CheatPasswordClose");
    EXPECT_EQ(Panel(), "unlock");
    Corners({0, 1, 0});
    EXPECT_EQ(Panel(), "password");
    // Corners make no sound: they are meant to stay hidden.
    EXPECT_TRUE(Find<engine::ui::Button>("CheatUnlock0")->pressSound.empty());
}

TEST_F(CheatTest, PasswordRightWrongAndTooShort) {
    Corners({0, 1, 0});
    const char* wrong[] = {"glow73", "abcd123", "", "GLOW731x"};
    for (const char* attempt : wrong) {
        Type("CheatPasswordField", attempt);
        Press("CheatPasswordConfirm");
        EXPECT_EQ(Panel(), "password") << attempt;
    }
    const std::string shorter(kPassword, 6);
    Type("CheatPasswordField", shorter.c_str());
    Press("CheatPasswordConfirm");
    EXPECT_EQ(Panel(), "password");
    Type("CheatPasswordField", (std::string(kPassword) + "0").c_str());
    Press("CheatPasswordConfirm");
    EXPECT_EQ(Panel(), "password");

    Type("CheatPasswordField", kPassword);
    // The field shows dots only.
    const std::string shown = Find<engine::ui::TextField>("CheatPasswordField")->textComponent->text();
    EXPECT_EQ(shown.find(kPassword), std::string::npos);
    EXPECT_EQ(shown.size(), 7u * 3u);  // seven bullets
    Press("CheatPasswordConfirm");
    EXPECT_EQ(Panel(), "menu");
    EXPECT_TRUE(cheat->cheatMenuUnlocked());
    EXPECT_EQ(cheat->enteredLength(), 0u);  // the typed text is not kept

    // Unlocked: the sequence goes straight to the menu from now on.
    Press("CheatClose");
    Corners({0, 1, 0});
    EXPECT_EQ(Panel(), "menu");

    // Nothing typed reaches the log.
    for (const auto& entry : engine::log::Entries()) EXPECT_EQ(entry.text.find(kPassword), std::string::npos) << entry.text;
}

TEST_F(CheatTest, GuessingIsSlowOneCheckAFrameAndAGrowingWaitAfterAFewWrongOnes) {
    Corners({0, 1, 0});
    // A thousand submits in one frame cost one hash.
    cheat->CheatPasswordEntered("abcd123");
    for (int i = 0; i < 1000; ++i) cheat->CheatCheckPassword();
    EXPECT_EQ(cheat->passwordChecks(), 1);
    // Wrong ones a frame apart: ten in a row are checked, then each waits.
    for (int i = 0; i < 20; ++i) {
        Type("CheatPasswordField", "abcd123");
        Press("CheatPasswordConfirm");
    }
    EXPECT_EQ(cheat->passwordChecks(), 10);
    // Even the right one waits its turn, and is taken once the wait is over.
    Type("CheatPasswordField", kPassword);
    Press("CheatPasswordConfirm");
    EXPECT_EQ(Panel(), "password");
    Frames(90);  // 1.5 s
    Press("CheatPasswordConfirm");
    EXPECT_EQ(Panel(), "menu");
    EXPECT_EQ(cheat->passwordChecks(), 11);
}

TEST(CheatPassword, OnlyASaltedHashIsBuiltIn) {
    EXPECT_EQ(std::string(game::cheat_password::kHash),
              engine::SaltedHashHex(game::cheat_password::kSalt, kPassword, game::cheat_password::kRounds));
    EXPECT_EQ(std::string(game::cheat_password::kHash).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(std::string(game::cheat_password::kHash).size(), 64u);
    EXPECT_EQ(std::string(game::cheat_password::kHash).find(kPassword), std::string::npos);
    // The build setting's form.
    const std::string p = kPassword;
    ASSERT_EQ(p.size(), 7u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p[i] >= 'a' && p[i] <= 'z');
    for (int i = 4; i < 7; ++i) EXPECT_TRUE(p[i] >= '0' && p[i] <= '9');
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(engine::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(engine::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(engine::Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(engine::Sha256Hex(std::string(1000, 'a')), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST_F(CheatTest, EditorOpensTheMenuAtOnce) {
    engine::platform::App().platform = engine::platform::Platform::DesktopEditor;
    Corners({1});
    EXPECT_EQ(Panel(), "menu");
    EXPECT_FALSE(cheat->cheatMenuUnlocked());
}

TEST_F(CheatTest, LevelSliderLoadsHalfASecondOfGameTimeAfterTheLastMove) {
    GameData::level = 0;
    Unlock();
    EXPECT_EQ(Label("CheatLevelText"), "LEVEL: 1");
    engine.clock().SetTimeScale(0.5f);
    int loads = 0;
    engine.sceneLoaded.Add([&](const std::string&) { ++loads; });
    Slide("CheatSliderLevel", 4);
    Run(0.2);
    Slide("CheatSliderLevel", 5);
    Run(0.2);
    Slide("CheatSliderLevel", 6);
    EXPECT_EQ(Label("CheatLevelText"), "LEVEL: 7");
    Run(0.9);  // 0.45 s of game time
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(GameData::level, 0);
    Run(0.2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(GameData::level, 6);
    Run(2.0);
    EXPECT_EQ(loads, 1);

    // Closing cancels a pending load.
    engine.clock().SetTimeScale(1.0f);
    Unlock();
    EXPECT_EQ(Label("CheatLevelText"), "LEVEL: 7");
    Slide("CheatSliderLevel", 2);
    Press("CheatClose");
    Run(1.0);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(GameData::level, 6);
}

TEST_F(CheatTest, CharacterChoiceSurvivesTheReloadAndBadValuesFallBack) {
    Unlock();
    Slide("CheatSliderCharacter", 2);
    EXPECT_EQ(Label("CheatCharacterText"), "CHARACTER: HC");
    Step();  // the reload
    ASSERT_EQ(gc->GetCheatController(), cheat);  // the controller's reference still holds
    EXPECT_EQ(cheat->cheatCharacter(), 2);
    cheat->CheatUpdateGameplayGUI();
    gc->ResetGame();
    Step();
    EXPECT_EQ(gc->GetCheatController()->cheatCharacter(), 2);
    EXPECT_FALSE(gc->GetCheatController()->cheatShowGameplayGUI());

    const struct {
        float value;
        int character;
        const char* label;
    } cases[] = {{1.9f, 1, "CHARACTER: FEMALE"}, {3.0f, 0, "CHARACTER: SPACE"}, {-1.0f, 0, "CHARACTER: SPACE"}, {0.0f, 0, "CHARACTER: SPACE"}};
    for (const auto& c : cases) {
        engine::log::Clear();
        cheat->CheatUpdateCharacter(c.value);
        EXPECT_EQ(cheat->cheatCharacter(), c.character) << c.value;
        EXPECT_EQ(Label("CheatCharacterText"), c.label);
        EXPECT_EQ(engine::log::Contains(engine::log::Level::Error, "Character not found"), c.value >= 3.0f || c.value < 0.0f);
    }
}

TEST_F(CheatTest, Labels) {
    Unlock();
    Press("CheatToggleGUI");
    EXPECT_EQ(menus->debugText->text(), "SHOW GAMEPLAY GUI: False");
    Press("CheatToggleGUI");
    EXPECT_EQ(menus->debugText->text(), "SHOW GAMEPLAY GUI: True");
    Run(2.1);
    EXPECT_EQ(menus->debugText->text(), "");

    cheat->CheatLoadNewMarketingLevel(2.0f);
    EXPECT_EQ(Label("CheatMarketingLevelText"), "UA LEVEL: 3");
    cheat->CheatLoadNewMarketingLevel(2.5f);
    EXPECT_EQ(Label("CheatMarketingLevelText"), "UA LEVEL: 3.5");
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Info, "Add code to load new marketing level"));
    Slide("CheatSliderTheme", 3);
    EXPECT_EQ(Label("CheatThemeText"), "THEME: 4");
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Info, "Add code to load new theme"));

    Press("CheatBanner");
    EXPECT_TRUE(cheat->bannerVisible());
    EXPECT_EQ(Label("BannerStatus"), "Not set up");
    Press("CheatInterstitial");
    EXPECT_EQ(Label("InterstitialStatus"), "Not set up");
    Press("CheatRewarded");
    EXPECT_EQ(Label("RewardedStatus"), "Not set up");

    // Restart reloads the round and closes the menu.
    Press("ButtonStart");  // covered by the menu: nothing starts
    EXPECT_FALSE(gc->gameStarted());
    gc->StartGame();
    Press("CheatRestart");
    EXPECT_EQ(Panel(), "unlock");
    Step();
    EXPECT_FALSE(gc->gameStarted());
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
}

}  // namespace
