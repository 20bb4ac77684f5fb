// The screens: their sequence through lost and won rounds, the in-round display's values,
// the items the developer menu hides, presses kept from the runner, and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/keyvalue.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuSettings.h"
#include "game/level/LevelController.h"
#include "game/player/PlayerController.h"
#include "flow_fixture.h"

using game::GameData;
using testing_support::FlowTest;

namespace {

// Stands in for the runner: counts the pointer as game code sees it.
class PointerProbe : public engine::Component {
public:
    // Sums the three pointer queries over every frame, so a single frame can add more than one: a
    // press that is also held counts twice.
    int seen = 0;

protected:
    void OnFrame() override {
        const engine::Input& in = engine().input();
        seen += in.PointerPressed() + in.PointerHeld() + in.PointerReleased();
    }
};

using MenusTest = FlowTest;

TEST_F(MenusTest, LostRoundThenRestart) {
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
    Press("ButtonStart");
    EXPECT_TRUE(gc->gameStarted());
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");
    gc->CallGameOver(2.5f);
    // CallGameOver takes a delay in seconds. At 2.4 s the in-round display is still up; the next
    // 0.2 s bring the time to 2.6, past the 2.5 asked for.
    Run(2.4);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");
    Run(0.2);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameOver");
    Press("ButtonRestart");
    EXPECT_EQ(menus->ActiveScreen(), "");  // the screen closes itself; the reload follows
    Step();
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
    EXPECT_FALSE(gc->gameStarted());
    // Losing leaves the level where it was, whereas Continue after a won round raises it to 1.
    EXPECT_EQ(GameData::level, 0);
}

TEST_F(MenusTest, WonRoundShowsTheMultipliedScoreThenContinues) {
    Press("ButtonStart");
    gc->UpdateScore(25);
    gc->StartBonusSection();
    gc->CallGameComplete(5.0f);
    // The argument multiplies the score of the round: 25 * 4 gives the 100 read below.
    gc->BonusSectionComplete(4);
    // The in-round display has gone and the completion screen is still waiting out its 5 s, so no
    // screen is active.
    EXPECT_EQ(menus->ActiveScreen(), "");
    Run(5.1);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameComplete");
    EXPECT_EQ(Find<engine::ui::Text>("Score")->text(), "100");
    Press("ButtonContinue");
    Step();
    EXPECT_EQ(GameData::level, 1);
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
    Press("ButtonStart");
    // The stored level counts from zero and the display from one, so level 1 reads as 2 with 3 to
    // follow.
    EXPECT_EQ(menus->guiGameplayComp->currentLevel->text(), "2");
    EXPECT_EQ(menus->guiGameplayComp->nextLevel->text(), "3");
}

// The number climbs from 0 on a text of its own, never past the score and never back, and
// hands over to the screen's score once it gets there; the level Continue loads is named.
TEST_F(MenusTest, TheLevelCompleteScreenCountsTheScoreUpAndNamesTheNextLevel) {
    Press("ButtonStart");
    gc->UpdateScore(30);
    gc->StartBonusSection();
    gc->CallGameComplete(5.0f);
    gc->BonusSectionComplete(3);
    // Stops just as the delay runs out, to catch the count near its start; the first number seen
    // has to be below 10.
    Run(5.0);
    ASSERT_EQ(menus->ActiveScreen(), "MenuGameComplete");
    const engine::ui::Text* score = Find<engine::ui::Text>("Score");
    const engine::ui::Text* counting = Find<engine::ui::Text>("ScoreCounting");
    EXPECT_EQ(Find<engine::ui::Text>("CompleteNextLevel")->text(), "NEXT: LEVEL 2");
    EXPECT_EQ(score->text(), "90");
    // The final score is already in place but fully transparent. It turns opaque once the counting
    // text has been emptied, so the two numbers are not seen together.
    EXPECT_EQ(score->color().a, 0.0f);
    std::vector<int> seen;
    // The cap of 120 frames, two seconds at 60 a second, keeps a count that never finishes from
    // hanging the test; the check for an empty text then fails instead.
    for (int i = 0; i < 120 && !counting->text().empty(); ++i) {
        seen.push_back(std::stoi(counting->text()));
        Step();
    }
    ASSERT_GE(seen.size(), 10u) << "a count a player can follow: " << testing::PrintToString(seen);
    EXPECT_TRUE(counting->text().empty());
    EXPECT_LT(seen.front(), 10);
    // Equal neighbours pass as sorted, so a number may stay up for several frames but may not
    // drop.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 90);
    EXPECT_EQ(score->text(), "90");
    EXPECT_EQ(score->color().a, 1.0f);
}

TEST_F(MenusTest, TheGameOverScreenShowsLevelScoreAndProgressAndTheNextRoundAFreshBar) {
    GameData::level = 4;
    Press("ButtonStart");
    gc->UpdateScore(37);
    gc->SetLevelProgress(0.426f);
    gc->CallGameOver(2.5f);
    Run(2.6);
    ASSERT_EQ(menus->ActiveScreen(), "MenuGameOver");
    EXPECT_EQ(Find<engine::ui::Text>("GameOverLevel")->text(), "LEVEL 5");
    EXPECT_EQ(Find<engine::ui::Text>("GameOverScore")->text(), "37");
    // The percentage is cut, not rounded: 42.6 reads as 42, while the bar below keeps the whole
    // 0.426.
    EXPECT_EQ(Find<engine::ui::Text>("GameOverProgressText")->text(), "42% OF THE TUNNEL");
    EXPECT_FLOAT_EQ(Find<engine::ui::Image>("GameOverProgress")->fillAmount(), 0.426f);
    Press("ButtonRestart");
    Step();
    Press("ButtonStart");
    // The lost round's fuel is gone from the bar on the new round's first frame.
    EXPECT_EQ(gc->characterScore(), 0);
    EXPECT_EQ(menus->guiGameplayComp->fuel->fillAmount(), 0.0f);
}

TEST_F(MenusTest, InRoundDisplayValues) {
    game::MenuGameplay& hud = *menus->guiGameplayComp;
    // Fuel is set before the round starts, so that the 0.25 checked after the press shows the bar
    // survived the display being opened.
    gc->DecreaseFuel(20);
    Press("ButtonStart");
    EXPECT_EQ(hud.currentLevel->text(), "1");
    EXPECT_EQ(hud.nextLevel->text(), "2");
    EXPECT_EQ(hud.levelProgress->fillAmount(), 0.0f);
    EXPECT_EQ(hud.levelScore->text(), "0");
    EXPECT_FLOAT_EQ(hud.fuel->fillAmount(), 0.25f);  // opening the display keeps the bar as it was

    // DecreaseFuel takes the fuel that is left, not the amount to remove, so each row stands on
    // its own. The fill is fuel / 80 held to at most 1: 20 gives 0.25, 80 just fills the bar and
    // 120 stays at 1.
    const struct {
        int fuel;
        float fill;
    } fuels[] = {{20, 0.25f}, {120, 1.0f}, {0, 0.0f}, {80, 1.0f}};
    for (const auto& f : fuels) {
        gc->DecreaseFuel(f.fuel);
        EXPECT_FLOAT_EQ(hud.fuel->fillAmount(), f.fill) << f.fuel;
    }
    gc->UpdateScore(1234567);
    EXPECT_EQ(hud.levelScore->text(), "1234567");  // no group separators
    gc->SetLevelProgress(0.4f);
    EXPECT_FLOAT_EQ(hud.levelProgress->fillAmount(), 0.4f);
    // Progress beyond the end is held at a full bar.
    gc->SetLevelProgress(1.7f);
    EXPECT_FLOAT_EQ(hud.levelProgress->fillAmount(), 1.0f);

    // Indices 0, 1 and 2 give blue, red and green. The rows 7 and -1 lie outside on either side
    // and must give white and a logged error.
    const struct {
        int color;
        glm::vec4 rgba;
    } colors[] = {{2, {0, 1, 0, 1}}, {1, {1, 0, 0, 1}}, {0, {0, 0, 1, 1}}, {7, {1, 1, 1, 1}}, {-1, {1, 1, 1, 1}}};
    for (const auto& c : colors) {
        // Ties the error check to this row alone. Without it the error logged for 7 would still be
        // there and would satisfy the check for -1.
        engine::log::Clear();
        gc->UpdateCharacterColor(c.color);
        // Guards the loop below, which would check nothing if the list were empty.
        ASSERT_EQ(hud.fuelColors.size(), 2u);
        for (const auto& image : hud.fuelColors) EXPECT_EQ(image->color(), c.rgba) << c.color;
        EXPECT_EQ(engine::log::Contains(engine::log::Level::Error, "Character color not found"), c.color < 0 || c.color > 2);
    }
}

TEST_F(MenusTest, HiddenItemsFollowTheDeveloperSwitchOnTheNextShowing) {
    auto opacities = [](const std::vector<engine::Ref<engine::ui::Group>>& groups) {
        std::vector<float> out;
        for (const auto& g : groups) out.push_back(g->opacity());
        return out;
    };
    game::MenuMain& start = *menus->menuMain->GetComponent<game::MenuMain>();
    game::MenuGameplay& hud = *menus->guiGameplayComp;
    // With empty lists the comparisons below would match without looking at a single item.
    ASSERT_FALSE(start.guiItemsToHideWithCheats.empty());
    ASSERT_FALSE(hud.guiItemsToHideWithCheats.empty());
    // The second vector takes its size from the first, so their order in this declaration matters.
    const std::vector<float> shown(hud.guiItemsToHideWithCheats.size(), 1.0f), hidden(shown.size(), 0.0f);

    cheat->CheatUpdateGameplayGUI();  // off while the start screen shows: nothing changes yet
    EXPECT_EQ(opacities(start.guiItemsToHideWithCheats), std::vector<float>(start.guiItemsToHideWithCheats.size(), 1.0f));
    Press("ButtonStart");
    EXPECT_EQ(opacities(hud.guiItemsToHideWithCheats), hidden);
    cheat->CheatUpdateGameplayGUI();  // on again mid-round: still hidden until the next showing
    EXPECT_EQ(opacities(hud.guiItemsToHideWithCheats), hidden);
    // The references to both screens taken above are used again after this reset, so the test
    // relies on the same menu objects living through it.
    gc->ResetGame();
    Step();
    EXPECT_EQ(opacities(start.guiItemsToHideWithCheats), std::vector<float>(start.guiItemsToHideWithCheats.size(), 1.0f));
    Press("ButtonStart");
    EXPECT_EQ(opacities(hud.guiItemsToHideWithCheats), shown);
}

TEST_F(MenusTest, ATapOnAButtonDoesNotReachTheRunner) {
    PointerProbe& runner = engine.CreateObject("Runner").AddComponent<PointerProbe>();
    Step();
    const glm::vec2 button = engine::ui::FindElement(engine, "ButtonStart")->rect().center();
    engine.input().PointerDown(button);
    Step();
    engine.input().PointerUp(button);
    Step();
    EXPECT_TRUE(gc->gameStarted());
    // Neither the frame with the press nor the one with the release showed the pointer to the
    // probe, although the same tap started the round.
    EXPECT_EQ(runner.seen, 0);
    // In the round, a drag on the open tunnel is the runner's: the display takes no presses.
    engine.input().PointerDown({540, 700});
    Step();
    engine.input().PointerUp({600, 700});
    Step();
    EXPECT_EQ(runner.seen, 3);  // pressed and held, then released
}

// The real runner in the booted game: a tap on the developer corner does not make it jump,
// the same tap on the open tunnel does.
TEST(RunnerAndInterface, ATapOnAnInterfaceElementNeverJumpsTheRunner) {
    testing_support::TempDir dir;
    // Has to come before the engine is built, so that the app boots with no leftovers in memory
    // and with an empty data folder.
    testing_support::ResetProcessState(dir.path());
    engine::Engine engine;
    game::GameApp app(engine);
    app.Boot();
    // 182 frames at 60 a second are just over three seconds, enough for the boot to reach the
    // level scene; SettingsAcrossRuns checks the scene's name after the same count.
    for (int i = 0; i < 182; ++i) app.Frame(1.0f / 60.0f);
    engine.input().QueueUiAction({engine::NamedUiAction::Kind::Press, "ButtonStart", 0, {}});
    for (int i = 0; i < 60; ++i) app.Frame(1.0f / 60.0f);  // running, on the floor
    const game::LevelController* level = game::LevelController::instance.get();
    ASSERT_TRUE(level && level->player);
    const game::PlayerController* runner = level->player->gameObject().GetComponent<game::PlayerController>();
    // Being in the air is how a jump is recognised below, so a runner that had not landed yet
    // would make any tap look like a jump.
    ASSERT_TRUE(runner && runner->active && !runner->inAir);

    // Holds the pointer at p for one frame and reports whether the runner was in the air in any of
    // the 20 frames from the release on. The 90 frames after that, a second and a half, bring it
    // back to the floor so that the next call starts from the same state.
    auto tapAt = [&](glm::vec2 p) {
        bool jumped = false;
        engine.input().PointerDown(p);
        app.Frame(1.0f / 60.0f);
        engine.input().PointerUp(p);
        for (int i = 0; i < 20; ++i) {
            app.Frame(1.0f / 60.0f);
            jumped = jumped || runner->inAir;
        }
        for (int i = 0; i < 90; ++i) app.Frame(1.0f / 60.0f);  // land again
        return jumped;
    };
    const engine::ui::Element* corner = engine::ui::FindElement(engine, "CheatUnlock0");
    ASSERT_NE(corner, nullptr);
    EXPECT_FALSE(tapAt(corner->rect().center()));
    // Gives the check above its meaning: a runner that could not jump at all would pass that one
    // but not this.
    EXPECT_TRUE(tapAt({540, 700}));
}

TEST_F(MenusTest, SettingsPanelOpensFromTheGearAndSavesAtOnce) {
    // The checks below count on a new game's settings: vibration and sound on, music at 100% and
    // shake at 10.
    GameData::NewGameData();
    Press("ButtonSettings");
    ASSERT_TRUE(Showing("ToggleVibration"));
    EXPECT_FALSE(OnTop("ButtonStart"));  // the panel covers the start button
    EXPECT_TRUE(Find<engine::ui::Toggle>("ToggleVibration")->isOn());
    Press("ToggleVibration");
    EXPECT_FALSE(GameData::vibrationsActive);
    // With vibration switched off the request must not get as far as the haptics recorder.
    gc->VibratePop();
    EXPECT_TRUE(engine::haptics::Recorded().empty());
    Press("ToggleSound");
    EXPECT_EQ(Find<engine::ui::Text>("MusicValue")->text(), "100%");  // a new game is at full volume
    Slide("SliderMusic", -12);
    Slide("SliderSfx", -30);
    // The position is 2^(dB / 10), so -12 dB gives 2^-1.2, about 0.435, which is shown rounded as
    // 44%.
    EXPECT_EQ(Find<engine::ui::Text>("MusicValue")->text(), "44%");  // -12 dB: the thumb sits where loudness puts it
    // Puts the defaults back in memory first, so the changed values checked next can only have
    // come from the file.
    GameData::NewGameData();
    GameData::LoadGameData();  // what is on disk
    EXPECT_FALSE(GameData::vibrationsActive);
    EXPECT_FALSE(GameData::soundsActive);
    EXPECT_EQ(GameData::musicVolume, -12);
    EXPECT_EQ(GameData::sfxVolume, -30);
    EXPECT_EQ(Find<engine::ui::Text>("ShakeValue")->text(), "10");
    // Shake is saved as a whole number no higher than 10: 6.6 becomes 7 and 25 becomes 10. Zero is
    // an ordinary setting, not a sign that none was made.
    const struct {
        float slid;
        int saved;
    } shakes[] = {{0.0f, 0}, {6.6f, 7}, {25.0f, 10}};
    for (const auto& s : shakes) {
        Slide("SliderShake", s.slid);
        EXPECT_EQ(GameData::screenShake, s.saved) << s.slid;
        EXPECT_EQ(Find<engine::ui::Text>("ShakeValue")->text(), std::to_string(s.saved));
    }
    Press("ButtonSettingsClose");
    EXPECT_TRUE(OnTop("ButtonStart"));
    // The presses inside the panel did not fall through to the start button it covers.
    EXPECT_FALSE(gc->gameStarted());
}

// The volume sliders sound even to the ear: loudness doubles every 10 dB, the left end is
// silent, and what is saved stays decibels.
TEST(VolumeSlider, PositionsMapToDecibelsByLoudness) {
    using game::MenuSettings;
    struct Case {
        float position;
        float decibels;
    };
    // Decibels are 10 * log2(position): 0.5 gives -10 and 0.125 gives -30. For 0.01 the formula
    // gives about -66, which is held at the floor of -40, and positions outside 0 to 1 are held to
    // the nearer end.
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.5f, -10.0f}, Case{0.25f, -20.0f}, Case{0.125f, -30.0f}, Case{0.0f, -40.0f},
                         Case{0.01f, -40.0f}, Case{2.0f, 0.0f}, Case{-1.0f, -40.0f}}) {
        EXPECT_NEAR(MenuSettings::DecibelsAtPosition(c.position), c.decibels, 1e-3f) << c.position;
    }
    for (float db : {0.0f, -3.0f, -10.0f, -27.0f}) EXPECT_NEAR(MenuSettings::DecibelsAtPosition(MenuSettings::PositionOfDecibels(db)), db, 1e-3f);
    // The curve alone would put -40 dB at 2^-4, or 0.0625. The floor is mapped to exactly 0
    // instead, so that the silent thumb rests at the left end.
    EXPECT_EQ(MenuSettings::PositionOfDecibels(-40.0f), 0.0f);  // silent shows empty
    // A value that is not a number counts as silent and does not get through to the thumb's
    // position.
    EXPECT_EQ(MenuSettings::PositionOfDecibels(std::nanf("")), 0.0f);
}

TEST_F(MenusTest, ColourPatternsAreOffUntilSwitchedOnAndKeptInTheKeyValueStore) {
    // The key is missing until the first switch, so off is what the absence of a key means.
    EXPECT_FALSE(engine::keyvalue::HasKey(game::MenuSettings::kColourPatternsKey));
    EXPECT_FALSE(engine.renderSettings().showPatterns);
    Press("ButtonSettings");
    ASSERT_TRUE(Showing("ToggleColourPatterns"));
    EXPECT_FALSE(Find<engine::ui::Toggle>("ToggleColourPatterns")->isOn());
    // Writes the record now, so there is a file to compare with after the toggle is pressed.
    GameData::SaveGameData();
    std::vector<unsigned char> before, after;
    engine::platform::ReadFile(GameData::saveFilePath, before);
    Press("ToggleColourPatterns");
    EXPECT_TRUE(engine.renderSettings().showPatterns);
    EXPECT_EQ(engine::keyvalue::GetInt(game::MenuSettings::kColourPatternsKey, 0), 1);
    engine::platform::ReadFile(GameData::saveFilePath, after);
    EXPECT_EQ(after, before);  // the save record is untouched
    engine::keyvalue::Reset();  // as in a new process: read back from the file
    EXPECT_TRUE(game::MenuSettings::ColourPatternsSaved());
    Press("ToggleColourPatterns");
    EXPECT_FALSE(engine.renderSettings().showPatterns);
    EXPECT_FALSE(game::MenuSettings::ColourPatternsSaved());
}

// Screens fade in over a quarter second of game time, and take presses from the start.
TEST_F(MenusTest, ScreensFadeInByGameTimeAndTakePressesAtOnce) {
    auto opacity = [&](const char* screen) { return Find<engine::ui::Group>(screen)->opacity(); };
    Press("ButtonStart");
    // One frame is 1/60 s of a fade lasting 0.25 s, about 0.07 of the way, hence the bound of 0.1.
    EXPECT_LT(opacity("MenuGameplay"), 0.1f);
    for (int i = 0; i < 7; ++i) Step();  // 8 frames: 0.13 s
    EXPECT_GT(opacity("MenuGameplay"), 0.3f);
    EXPECT_LT(opacity("MenuGameplay"), 0.8f);
    for (int i = 0; i < 8; ++i) Step();  // 0.27 s
    EXPECT_EQ(opacity("MenuGameplay"), 1.0f);
    // The open screen is closed first; loading the start screen then begins a new fade from the
    // bottom.
    menus->DisableGUI();
    menus->LoadMenuMain();
    Step();
    EXPECT_LT(opacity("MenuMain"), 0.2f);
    Press("ButtonSettings");  // at once, mid-fade
    EXPECT_TRUE(Showing("ToggleVibration"));
}

TEST_F(MenusTest, TheStartScreenShowsTheLevelAboutToBePlayed) {
    // Set before the screen is loaded and read back with no frame in between: the text is filled
    // in by the loading itself, one above the stored level.
    GameData::level = 6;
    menus->DisableGUI();
    menus->LoadMenuMain();
    EXPECT_EQ(Find<engine::ui::Text>("LevelText")->text(), "LEVEL 7");
}

TEST(SettingsAcrossRuns, SurviveARestartOfTheProgram) {
    testing_support::TempDir dir;
    // Plays one whole run of the program: process state reset, engine and app built, boot, the
    // actions of body, then Quit. Engine and app are destroyed when the call ends, so the data
    // folder is what links one run to the next. A failed ASSERT in here leaves only this lambda,
    // and the test carries on with the next run.
    auto boot = [&](auto&& body) {
        testing_support::ResetProcessState(dir.path());
        engine::Engine engine;
        game::GameApp app(engine);
        app.Boot();
        for (int i = 0; i < 182; ++i) app.Frame(1.0f / 60.0f);
        ASSERT_EQ(engine.activeSceneName(), "LevelTexture");
        // Runs a frame after each action, so the settings panel has been opened before the next
        // action looks for a toggle inside it.
        auto act = [&](engine::NamedUiAction a) {
            engine.input().QueueUiAction(std::move(a));
            app.Frame(1.0f / 60.0f);
        };
        body(engine, act);
        app.Quit();
    };
    using Kind = engine::NamedUiAction::Kind;
    boot([](engine::Engine&, auto& act) {
        act({Kind::Press, "ButtonSettings", 0, {}});
        act({Kind::Press, "ToggleVibration", 0, {}});
        act({Kind::Slide, "SliderSfx", -9, {}});
    });
    boot([](engine::Engine& engine, auto&) {
        EXPECT_FALSE(GameData::vibrationsActive);
        EXPECT_EQ(GameData::sfxVolume, -9);
        // Opens the panel directly, because the widgets too must show the loaded values, not just
        // GameData.
        engine.FindObject("MenuSettings")->SetActive(true);
        EXPECT_FALSE(engine.FindObject("ToggleVibration")->GetComponent<engine::ui::Toggle>()->isOn());
        EXPECT_EQ(engine.FindObject("SliderSfx")->GetComponent<engine::ui::Slider>()->value(), -9.0f);
    });
}

TEST_F(MenusTest, ScreensFitPhoneAndDesktopWithoutOverlappingButtons) {
    // The gear, the start button and the developer corners must not cover one another.
    for (glm::vec2 screen : {glm::vec2(1080, 1920), glm::vec2(1920, 1080), glm::vec2(1170, 2532)}) {
        engine.input().SetScreenSize(screen);
        // The new size needs a frame to reach the layout before the rectangles are read.
        Step();
        std::vector<const engine::ui::Element*> buttons;
        for (const char* name : {"ButtonStart", "ButtonSettings", "CheatUnlock0", "CheatUnlock1"}) {
            const engine::ui::Element* e = engine::ui::FindElement(engine, name);
            ASSERT_NE(e, nullptr) << name;
            EXPECT_GE(e->rect().min.x, 0.0f);
            // The hundredth of a pixel allows for rounding in the scaled layout.
            EXPECT_LE(e->rect().max().x, screen.x + 0.01f);
            EXPECT_GE(e->rect().min.y, 0.0f);
            EXPECT_LE(e->rect().max().y, screen.y + 0.01f);
            buttons.push_back(e);
        }
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // Starting at i + 1 compares each pair once and no button with itself.
            for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                const auto& a = buttons[i]->rect();
                const auto& b = buttons[j]->rect();
                // Two rectangles are apart if one ends before the other begins on either axis.
                // Edges that merely touch count as apart.
                const bool apart = a.max().x <= b.min.x || b.max().x <= a.min.x || a.max().y <= b.min.y || b.max().y <= a.min.y;
                EXPECT_TRUE(apart) << buttons[i]->gameObject().name() << " and " << buttons[j]->gameObject().name();
            }
        }
    }
}

}  // namespace
