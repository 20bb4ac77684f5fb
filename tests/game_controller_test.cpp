// The round controller: guards, events, screens, save, score and fuel, render scale.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "game/flow/DestroyTimer.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuManager.h"
#include "game/scenes/FlowPrefabs.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"

using game::GameController;
using game::GameData;
using testing_support::GameTest;

namespace {

// Drives the round controller in a scene built from its prefab alone, mostly by direct calls, and
// reads the results back from the controller, its menus, the save file, the analytics log and the
// recorded haptic pulses. SetUp loads the scene and runs one frame before taking the shared
// pointers. Delayed effects are checked by running the clock to just before and just after they
// are due. The last tests cover the timer component that destroys its object, without a
// controller.
class GameControllerTest : public GameTest {
protected:
    void SetUp() override {
        GameData::saveFilePath = GameData::SaveFilePathForPlatform();
        // Both names build the same prefab, so differences between the two scenes come from how
        // the controller treats the name.
        engine.RegisterScene("Init", [](engine::Engine& e) { game::prefabs::BuildGameController(e); });
        engine.RegisterScene("LevelTexture", [](engine::Engine& e) { game::prefabs::BuildGameController(e); });
        engine.LoadScene("LevelTexture");
        engine.Step(1.0f / 60.0f);
        gc = GameController::instance.get();
        // A fatal failure here leaves SetUp before gc is dereferenced and keeps the test body from
        // running.
        ASSERT_NE(gc, nullptr);
        menus = gc->menuComp.get();
    }
    // Reads the file afresh on each call, one string per event; a file that does not exist yet
    // gives an empty list.
    std::vector<std::string> AnalyticsLines() const {
        std::ifstream in(dir.path() + "/analytics.jsonl");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    GameController* gc = nullptr;
    game::MenuManager* menus = nullptr;
};

TEST_F(GameControllerTest, StartsRoundOnStartScreenButton) {
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
    int started = 0;
    gc->onStart.Add([&] { ++started; });
    gc->menuComp->menuMain->GetComponent<game::MenuMain>()->PressStart();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(gc->gameStarted());
    EXPECT_FALSE(gc->gameOver());
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");
    const auto lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"status\":\"start\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"name\":\"level_0\""), std::string::npos);
}

TEST_F(GameControllerTest, GameOverThenCompleteOnlyFirstActs) {
    gc->StartGame();
    int over = 0, complete = 0;
    gc->onGameOver.Add([&] { ++over; });
    gc->onGameComplete.Add([&] { ++complete; });
    // The round has already ended, so this call and the next are ignored: no event, no level
    // advance and no second report.
    gc->CallGameOver(2.5f);
    gc->CallGameComplete(5.0f);
    gc->CallGameOver(2.5f);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(complete, 0);
    EXPECT_EQ(GameData::level, 0);
    // The loss is reported once, as a fail; the win that came after it saved nothing.
    const auto lines = AnalyticsLines();
    // One line for the start and one for the fail.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"status\":\"fail\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"name\":\"level_0\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(GameData::saveFilePath));
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");  // stays until the game-over screen replaces it
    // 2.4 s is just short of the 2.5 s delay passed to CallGameOver; the next 0.2 s crosses it.
    Run(2.4);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");
    Run(0.2);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameOver");
    // Runs to 8.6 s, past the 5 s of the ignored completion, so a screen it had scheduled would
    // show up here.
    Run(6.0);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameOver");
}

TEST_F(GameControllerTest, CompleteAdvancesAndSavesBeforeSubscribersRun) {
    GameData::level = 3;
    gc->StartGame();
    int levelOnDisk = -1;
    // Reads the save from inside the event, which proves it was written before subscribers ran.
    // The -100 marks a load that changed nothing, and the level in memory is put back afterwards.
    gc->onGameComplete.Add([&] {
        const int kept = GameData::level;
        GameData::level = -100;
        GameData::LoadGameData();  // what is on disk now
        levelOnDisk = GameData::level;
        GameData::level = kept;
    });
    gc->CallGameComplete(5.0f);
    EXPECT_EQ(levelOnDisk, 4);
    EXPECT_EQ(GameData::level, 4);
    EXPECT_EQ(menus->ActiveScreen(), "");  // the in-round display goes at once
    const auto lines = AnalyticsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"status\":\"complete\""), std::string::npos);
    // The report names level 3, the one just finished, although GameData::level is already 4.
    EXPECT_NE(lines.back().find("\"name\":\"level_3\""), std::string::npos);
    Run(4.9);
    EXPECT_EQ(menus->ActiveScreen(), "");
    Run(0.2);
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameComplete");
}

TEST_F(GameControllerTest, ScoreAndFuel) {
    gc->UpdateScore(10);
    // The argument is the fuel left, not the amount to take away: fuel goes from 10 to 7, and the
    // next 5 make it 12. The level score keeps its full 15.
    gc->DecreaseFuel(7);
    gc->UpdateScore(5);
    EXPECT_EQ(gc->levelScore(), 15);
    EXPECT_EQ(gc->characterScore(), 12);
    gc->DecreaseFuel(2);
    // Fuel of 2 less 3 stops at 0, and a negative change leaves the level score alone.
    gc->UpdateScore(-3);
    EXPECT_EQ(gc->characterScore(), 0);
    EXPECT_EQ(gc->levelScore(), 15);
    gc->UpdateScore(0);
    EXPECT_EQ(gc->levelScore(), 15);
    EXPECT_EQ(menus->guiGameplayComp->levelScore->text(), "15");
    gc->DecreaseFuel(-1);
    EXPECT_EQ(gc->characterScore(), 0);
    EXPECT_EQ(menus->guiGameplayComp->fuel->fillAmount(), 0.0f);
    gc->UpdateScore(105);
    // The bonus multiplies the level score: 15 + 105 = 120, times 3 is 360.
    gc->BonusSectionComplete(3);
    EXPECT_EQ(gc->levelScore(), 360);
    gc->UpdateCharacterColor(2);
    EXPECT_EQ(menus->guiGameplayComp->fuel->color(), glm::vec4(0, 1, 0, 1));
}

TEST_F(GameControllerTest, GuardsAbsorbOutOfOrderCalls) {
    int restarted = 0;
    gc->onRestart.Add([&] { ++restarted; });
    gc->RestartGame();  // idle
    gc->StartGame();
    gc->RestartGame();  // running
    EXPECT_EQ(restarted, 0);
    gc->StartBonusSection();
    gc->StartBonusSection();
    EXPECT_TRUE(gc->bonusSectionActive());
    gc->CallGameOver(1.0f);
    // The same call that was ignored while idle and while running now acts, because the round is
    // over.
    gc->RestartGame();
    EXPECT_EQ(restarted, 1);
    EXPECT_FALSE(gc->gameOver());
    EXPECT_TRUE(gc->bonusSectionActive());  // kept by a restart
}

TEST_F(GameControllerTest, BonusSectionCannotStartAfterTheRoundEnded) {
    gc->StartGame();
    gc->CallGameOver(1.0f);
    gc->StartBonusSection();
    EXPECT_FALSE(gc->bonusSectionActive());
}

TEST_F(GameControllerTest, LoadNextLevelRepairsANegativeLevel) {
    GameData::level = -2;
    gc->LoadNextLevel();
    EXPECT_EQ(GameData::level, 0);
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(engine.activeSceneName(), "LevelTexture");
}

TEST_F(GameControllerTest, SceneLoadResetsTheRoundAndShowsTheStartScreen) {
    gc->StartGame();
    gc->UpdateScore(9);
    gc->UpdateCharacterColor(1);
    gc->CallGameOver(2.5f);
    gc->ResetGame();
    engine.Step(1.0f / 60.0f);
    ASSERT_EQ(GameController::instance.get(), gc);  // the kept controller; the scene's copy gave way
    EXPECT_FALSE(gc->gameStarted());
    EXPECT_FALSE(gc->gameOver());
    EXPECT_EQ(gc->levelScore(), 0);
    EXPECT_EQ(gc->characterColor(), 0);
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
    // 3 s is longer than the 2.5 s delay, so a call that survived the load would have replaced the
    // start screen.
    Run(3.0);  // the game-over call was cancelled by the load
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
}

TEST_F(GameControllerTest, SceneLoadInInitKeepsStateAndShowsNothing) {
    gc->StartGame();
    gc->UpdateScore(4);
    gc->ActivateDebugMessage("hello", 1.0f);
    engine.clock().SetTimeScale(0.5f);
    engine.LoadScene("Init");
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(gc->gameStarted());
    EXPECT_EQ(gc->levelScore(), 4);
    EXPECT_EQ(engine.clock().timeScale(), 1.0f);
    // Longer than the message's 1 s, so a surviving hide call would have cleared the text.
    Run(2.0);
    EXPECT_EQ(menus->debugText->text(), "hello");  // its hide call was cancelled
    EXPECT_EQ(menus->ActiveScreen(), "MenuGameplay");
    const auto before = AnalyticsLines().size();
    int started = 0;
    gc->onStart.Add([&] { ++started; });
    gc->StartGame();  // ignored in "Init"
    EXPECT_EQ(started, 0);
    EXPECT_EQ(AnalyticsLines().size(), before);
}

TEST_F(GameControllerTest, RenderScaleFollowsTheFrameRate) {
    struct Case {
        float fps;
        std::vector<float> scales;  // after each window of five frames
    };
    // Each window multiplies the scale by fps / 60 and keeps it between 0.5 and 1. At 45 fps: 1 x
    // 0.75 = 0.75, then 0.5625, then 0.42, which is raised to 0.5. At 120 fps the doubled scale is
    // held at 1.
    const Case cases[] = {{30.0f, {0.5f}}, {45.0f, {0.75f, 0.5625f, 0.5f}}, {60.0f, {1.0f, 1.0f}}, {120.0f, {1.0f}}};
    for (const Case& c : cases) {
        engine.renderSettings().renderScale = 1.0f;
        // qualityCheck() counts the frames already in the window, so a count of 2 needs 3 more.
        // Without this the first window of a case would mix in frames of another rate.
        Frames(5 - gc->qualityCheck());  // finish the window in progress at 60
        // Set again because the window just finished may itself have changed the scale.
        engine.renderSettings().renderScale = 1.0f;
        for (float expected : c.scales) {
            Frames(5, 1.0f / c.fps);
            EXPECT_NEAR(engine.renderSettings().renderScale, expected, 1e-4f) << c.fps << " fps";
        }
    }
}

TEST_F(GameControllerTest, NewerDebugMessageRestartsTheHideTimer) {
    gc->ActivateDebugMessage("first", 2.0f);
    Run(1.0);
    gc->ActivateDebugMessage("second", 2.0f);
    // Now at 2.5 s: the first message's timer would have fired at 2 s, while the second's is due
    // at 3 s. The last run ends at 3.1 s.
    Run(1.5);
    EXPECT_EQ(menus->debugText->text(), "second");
    Run(0.6);
    EXPECT_EQ(menus->debugText->text(), "");
}

TEST_F(GameControllerTest, HapticsOnlyWhileVibrationsAreOn) {
    // The pulse record is not part of this fixture, so it is emptied before counting.
    engine::haptics::Reset();
    GameData::vibrationsActive = false;
    gc->VibratePop();
    gc->VibratePeek();
    gc->VibrateNope();
    EXPECT_TRUE(engine::haptics::Recorded().empty());
    GameData::vibrationsActive = true;
    gc->VibratePeek();
    ASSERT_EQ(engine::haptics::Recorded().size(), 1u);
    EXPECT_EQ(engine::haptics::Recorded()[0], engine::haptics::Pulse::Peek);
    // Each call gives its own pulse.
    using engine::haptics::Pulse;
    gc->VibratePop();
    gc->VibrateNope();
    gc->VibratePeek();
    // The first Peek comes from the call made earlier, as the record is not emptied in between.
    EXPECT_EQ(engine::haptics::Recorded(), (std::vector<Pulse>{Pulse::Peek, Pulse::Pop, Pulse::Nope, Pulse::Peek}));
}

TEST_F(GameControllerTest, SecondControllerRemovesItsWholeObject) {
    engine::GameObject& second = game::prefabs::BuildGameController(engine);
    engine::Ref<engine::GameObject> ref(second);
    // No frame runs before this check: the duplicate's whole object is already gone when the
    // builder returns, so the reference it handed back must not be used.
    EXPECT_FALSE(ref);
    EXPECT_EQ(GameController::instance.get(), gc);
}

TEST_F(GameControllerTest, KeyRReloadsTheScene) {
    gc->StartGame();
    engine.input().PressKey(engine::Key::R);
    engine.Step(1.0f / 60.0f);
    // The round is reset within the frame that sees the key; the start screen is checked one frame
    // later.
    EXPECT_FALSE(gc->gameStarted());
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
}

TEST_F(GameControllerTest, DebugRestartEndsSavesLogsAndReloads) {
    gc->StartGame();
    GameData::level = 5;
    gc->DebugRestart("stuck", 1.0f);
    EXPECT_TRUE(gc->gameOver());
    EXPECT_TRUE(engine::log::Contains(engine::log::Level::Error, "stuck"));
    // Cleared in memory so that the 5 can only come from the save.
    GameData::level = 0;
    GameData::LoadGameData();
    EXPECT_EQ(GameData::level, 5);
    gc->CallGameComplete(1.0f);  // ignored: the round is over
    EXPECT_EQ(GameData::level, 5);
    Run(1.1);
    EXPECT_FALSE(gc->gameStarted());
    EXPECT_EQ(menus->ActiveScreen(), "MenuMain");
}

TEST_F(GameControllerTest, QuitAddsPlayTimeAndSaves) {
    Run(2.0);
    GameData::playTime = 10.0f;
    engine.Quit();
    // Zeroed so that the loaded value must come from what Quit saved: 10 + 2 s of running. The
    // tolerance also covers the frame run in SetUp.
    GameData::playTime = 0.0f;
    GameData::LoadGameData();
    EXPECT_NEAR(GameData::playTime, 12.0f, 0.05f);
}

TEST_F(GameControllerTest, EffectsCarryTheirOwnLifetime) {
    gc->CreateCloudFX({1, 2, 3}, glm::quat(1, 0, 0, 0));
    engine::GameObject* fx = engine.FindObject("FX Cloud");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().parent(), nullptr);
    EXPECT_EQ(fx->transform().position(), glm::vec3(1, 2, 3));
    Run(1.1);
    // A dust cloud goes away after its second; the next one is the same copy shown again.
    EXPECT_FALSE(fx->activeInHierarchy());
    gc->CreateCloudFX({4, 5, 6}, glm::quat(1, 0, 0, 0));
    // The old pointer is still good because the cloud was hidden, not destroyed, and it shows
    // again without a frame in between.
    EXPECT_TRUE(fx->activeInHierarchy());
    EXPECT_EQ(fx->transform().position(), glm::vec3(4, 5, 6));
    EXPECT_GT(fx->GetComponent<engine::ParticleEmitter>()->liveCount(), 0u);
    Run(1.1);
    EXPECT_FALSE(fx->activeInHierarchy());
    // Other effects are destroyed at the end of their lifetime.
    gc->CreateConfettiBurst({0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(engine.FindObject("FX Confetti Burst"), nullptr);
    Run(3.1);
    // Looked up by name, since a pointer kept from before would dangle once the object is
    // destroyed.
    EXPECT_EQ(engine.FindObject("FX Confetti Burst"), nullptr);
}

class DestroyTimerTest : public GameTest {};

TEST_F(DestroyTimerTest, NonPositiveTimerDestroysAtStart) {
    for (float timer : {0.0f, -1.0f}) {
        engine::GameObject& o = engine.CreateObject("fx");
        o.AddComponent<game::DestroyTimer>().timer = timer;
        engine::Ref<engine::GameObject> ref(o);
        // Adding the component does not destroy the object, which leaves time to set the timer;
        // the first step does it, for zero and negative values alike.
        EXPECT_TRUE(ref);
        engine.Step(0.01f);
        EXPECT_FALSE(ref) << timer;
    }
}

TEST_F(DestroyTimerTest, DeactivatedBeforeItsTimeSurvives) {
    engine::GameObject& o = engine.CreateObject("fx");
    o.AddComponent<game::DestroyTimer>().timer = 1.0f;
    engine::Ref<engine::GameObject> ref(o);
    Run(0.5);
    // Deactivating at 0.5 s cancels the pending destruction. Reactivating does not schedule it
    // again: the object is still there 2 s later, twice the timer's length.
    o.SetActive(false);
    Run(1.0);
    o.SetActive(true);
    Run(2.0);
    EXPECT_TRUE(ref);
}

}  // namespace
