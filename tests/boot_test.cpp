// The boot sequence, the remote-configuration cache, and a whole headless run:
// boot, a round won, the level saved, a new process starting at the next level.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/Init.h"
#include "game/flow/MenuGameplay.h"
#include "game/flow/MenuMain.h"
#include "game/flow/MenuManager.h"
#include "game/flow/RemoteConfig.h"
#include "game/scenes/Scenes.h"
#include "game_fixture.h"

using engine::log::Level;
using game::GameController;
using game::GameData;
using testing_support::GameTest;

namespace {

// The app is a member of the derived fixture, so it is destroyed before the base fixture's
// members, including the engine it was constructed with.
class BootTest : public GameTest {
protected:
    // Called by each test instead of from a SetUp, so a test can first change the platform or
    // write a configuration file that the boot has to find.
    void Boot() {
        app = std::make_unique<game::GameApp>(engine);
        app->Boot();
    }
    std::unique_ptr<game::GameApp> app;
};

TEST_F(BootTest, RunsItsStepsInOrderAndEntersTheGameAt2point9Seconds) {
    Boot();
    // Steps whole frames until the clock reaches t, so it can stop up to one frame late. The boot
    // itself starts one frame in, which puts a step due at 0.9 s on the clock at about 0.917 s;
    // the targets below leave room for that.
    auto runUntil = [&](double t) {
        while (engine.clock().time() < t) engine.Step(1.0f / 60.0f);
    };
    engine.Step(1.0f / 60.0f);  // the boot starts here, 1/60 s in
    EXPECT_FALSE(engine::log::Contains(Level::Warning, "Notification manager not found"));
    EXPECT_EQ(engine::notifications::List().size(), 2u);  // the reminders, planned first
    EXPECT_TRUE(engine::attribution::Connected());  // before the first wait
    EXPECT_EQ(engine.activeSceneName(), "Init");

    runUntil(0.95);  // analytics started at 0.9 s into the boot
    EXPECT_TRUE(engine::analytics::Initialized());
    EXPECT_TRUE(GameData::init);
    runUntil(1.75);  // initialised and loaded at 1.7 s
    EXPECT_FALSE(GameData::init);
    EXPECT_EQ(GameData::build, 1);
    EXPECT_EQ(engine.clock().targetFrameRate(), 60);
    EXPECT_EQ(GameData::saveFilePath, dir.path() + "/User/Data/savedata.dat");
    EXPECT_TRUE(engine::platform::FileExists(GameData::saveFilePath));
    EXPECT_EQ(GameController::instance->bannerStart, 0);
    runUntil(2.75);  // "AppOpen" sent at 1.9 s, ad schedule written at 2.7 s
    EXPECT_EQ(GameController::instance->bannerStart, 999);
    EXPECT_EQ(GameController::instance->interstitialStart, 999.0f);
    EXPECT_EQ(engine.activeSceneName(), "Init");
    EXPECT_EQ(GameController::instance->menuComp->ActiveScreen(), "");  // no screen during boot
    // Frames fall at multiples of 1/60 s, so this stops at frame 175, about 2.917 s on the clock.
    // That is 2.9 s into the boot, when the scene is requested but the old one is still active.
    runUntil(2.91);
    EXPECT_EQ(engine.activeSceneName(), "Init");
    runUntil(2.95);  // requested at 2.9 s, loaded on the next frame
    EXPECT_EQ(engine.activeSceneName(), "LevelTexture");
    engine.Step(1.0f / 60.0f);
    EXPECT_EQ(GameController::instance->menuComp->ActiveScreen(), "MenuMain");
    // The log is searched for fragments instead of being compared whole, so other events and
    // fields may be added without breaking the test.
    std::ifstream analytics(dir.path() + "/analytics.jsonl");
    std::stringstream all;
    all << analytics.rdbuf();
    EXPECT_NE(all.str().find("\"kind\":\"design\""), std::string::npos);
    EXPECT_NE(all.str().find("\"name\":\"AppOpen\""), std::string::npos);
}

TEST_F(BootTest, InitialisationRunsOncePerProcess) {
    engine.RegisterScene("Init", [](engine::Engine& e) { e.CreateObject("Init").AddComponent<game::Init>(); });
    engine.LoadScene("Init");
    // A single short frame creates the object while the sequence is still far from its own
    // initialisation at 1.7 s, so the direct call below is the first one.
    engine.Step(0.01f);
    game::Init* init = engine.FindObject("Init")->GetComponent<game::Init>();
    init->Initialization();
    // Values that a repeated initialisation would disturb: the build, for one, would go back from
    // 9 to 1.
    GameData::level = 6;
    GameData::build = 9;
    init->Initialization();
    EXPECT_EQ(GameData::level, 6);
    EXPECT_EQ(GameData::build, 9);
}

TEST_F(BootTest, OutsideInitTheSequenceRequestsNoScene) {
    engine.RegisterScene("Elsewhere", [](engine::Engine& e) { e.CreateObject("Init").AddComponent<game::Init>(); });
    // Registered so that a mistaken request would succeed and show up as the active scene.
    engine.RegisterScene("LevelTexture", [](engine::Engine&) {});
    engine.LoadScene("Elsewhere");
    Run(4.0);
    EXPECT_EQ(engine.activeSceneName(), "Elsewhere");
    EXPECT_FALSE(GameData::init);  // the rest of the sequence still ran
}

TEST_F(BootTest, UnknownPlatformRunsWithoutPersistence) {
    engine::platform::App().platform = engine::platform::Platform::Unknown;
    Boot();
    Run(3.0);
    EXPECT_TRUE(engine::log::Contains(Level::Error, "Platform not found"));
    EXPECT_TRUE(GameData::saveFilePath.empty());
    EXPECT_EQ(engine.activeSceneName(), "LevelTexture");
    EXPECT_EQ(GameData::screenShake, 10);  // a new game
}

TEST_F(BootTest, DeliversTheRemoteConfigurationFileToTheCache) {
    // The key, the equals sign and the value are spaced and quoted on purpose: the cache must hold
    // the bare boot_key and on.
    std::ofstream(dir.path() + "/remote_config.txt") << "{\"boot_key\" = \"on\";other=2}";
    Boot();
    Run(1.0);
    std::string value;
    EXPECT_TRUE(Zentrik::RemoteConfig::TryGet("boot_key", value));
    EXPECT_EQ(value, "on");
}

TEST(RemoteConfigParse, AConfigurationOfAMillionItemsGivesAHundredLogLines) {
    engine::log::SetEcho(false);
    engine::log::Clear();
    // A million semicolons split into a million empty items, and last=1 makes 1,000,001. The first
    // 100 are logged one by one and the other 999,901 share one summary line, which has the same
    // prefix, hence 101 matches.
    Zentrik::RemoteConfig::Parse("{" + std::string(1000000, ';') + "last=1}");
    int lines = 0;
    for (const auto& e : engine::log::Entries()) lines += e.text.rfind("KEYVALUE: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(lines, 101);
    EXPECT_TRUE(engine::log::Contains(Level::Info, "KEYVALUE: 999901 more items are not logged"));
    std::string last;
    EXPECT_TRUE(Zentrik::RemoteConfig::TryGet("last", last));  // every item is still read
}

TEST(RemoteConfigParse, ParsesItemsAndKeepsOldKeys) {
    engine::log::SetEcho(false);
    engine::log::Clear();
    Zentrik::RemoteConfig::Parse("{a=1;b=2}");
    Zentrik::RemoteConfig::Parse("{a=3}");
    std::string a, b;
    ASSERT_TRUE(Zentrik::RemoteConfig::TryGet("a", a));
    ASSERT_TRUE(Zentrik::RemoteConfig::TryGet("b", b));
    EXPECT_EQ(a, "3");
    EXPECT_EQ(b, "2");
    EXPECT_TRUE(engine::log::Contains(Level::Info, "KEYVALUE: a=1"));

    // The cache already holds a and b and outlives each Parse, so its size is compared with itself
    // and not with a fixed number.
    const auto before = Zentrik::RemoteConfig::Configs().size();
    Zentrik::RemoteConfig::Parse("{}");                 // two characters: nothing parsed
    Zentrik::RemoteConfig::Parse("{x=1=2;;noequals}");  // malformed items skipped one by one
    EXPECT_EQ(Zentrik::RemoteConfig::Configs().size(), before);
    // Square brackets work as braces do, and spaces and line breaks are dropped even inside
    // quotes, so "va lue" becomes value.
    Zentrik::RemoteConfig::Parse("[ \"spaced\" = \"va lue\"\n]");
    std::string spaced;
    ASSERT_TRUE(Zentrik::RemoteConfig::TryGet("spaced", spaced));
    EXPECT_EQ(spaced, "value");
}

// A whole run, as the headless program does it, then a second "process".
TEST(EndToEnd, WonRoundIsSavedAndTheNextProcessStartsAtTheNextLevel) {
    testing_support::TempDir dir;
    testing_support::ResetProcessState(dir.path());
    std::string savePath;
    {
        // The block ends the first run completely: the app goes before its engine, and both are
        // gone before the statics are reset and a second engine is built.
        engine::Engine engine;
        game::GameApp app(engine);
        app.Boot();
        for (int i = 0; i < 177; ++i) app.Frame(1.0f / 60.0f);  // 2.95 s
        ASSERT_EQ(engine.activeSceneName(), "LevelTexture");
        app.Frame(1.0f / 60.0f);
        GameController* gc = GameController::instance.get();
        gc->menuComp->menuMain->GetComponent<game::MenuMain>()->PressStart();
        ASSERT_TRUE(gc->gameStarted());
        // The score has to be in place before the bonus section completes, because that multiplies
        // it: 20 x 3 = 60.
        gc->UpdateScore(20);
        gc->StartBonusSection();
        gc->CallGameComplete(5.0f);
        gc->BonusSectionComplete(3);
        EXPECT_EQ(gc->levelScore(), 60);
        // 306 frames are 5.1 s, just past the 5 s given to CallGameComplete.
        for (int i = 0; i < 306; ++i) app.Frame(1.0f / 60.0f);
        EXPECT_EQ(gc->menuComp->ActiveScreen(), "MenuGameComplete");
        app.Quit();
        // Copied out while the static still holds it, for comparison with the path the second run
        // arrives at.
        savePath = GameData::saveFilePath;
    }
    // A new process: fresh statics, a fresh engine, the same data folder.
    testing_support::ResetProcessState(dir.path());
    // Level 0 here shows that the reset took effect, so the level 1 found below can only come from
    // the saved file.
    EXPECT_EQ(GameData::level, 0);
    engine::Engine engine;
    game::GameApp app(engine);
    app.Boot();
    for (int i = 0; i < 180; ++i) app.Frame(1.0f / 60.0f);
    EXPECT_EQ(engine.activeSceneName(), "LevelTexture");
    EXPECT_EQ(GameData::level, 1);
    EXPECT_EQ(GameData::saveFilePath, savePath);
}

}  // namespace
