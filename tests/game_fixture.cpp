/*
 * Gives each test its own folder and puts the process-wide services and statics back to known
 * values, with both data paths set to that folder. That state outlives any one engine, so the
 * reset comes before a level is chosen and its scene loaded; whole frames then drive the test.
 */
#include "game_fixture.h"

#include "engine/audio/audio.h"

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
    // The process id in the name separates test processes running at once; this counter separates
    // folders within one process.
    static std::atomic<int> counter{0};
    const auto base = std::filesystem::temp_directory_path() /
                      ("prismrun-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so files left by an earlier run could otherwise show up here.
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    path_ = base.string();
}

TempDir::~TempDir() {
    // With an error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ResetProcessState(const std::string& dataDir) {
    engine::log::SetEcho(false);
    engine::log::Clear();
    game::GameData::ResetToProcessStart();
    engine::analytics::Reset();
    engine::attribution::Reset();
    engine::haptics::Reset();
    engine::keyvalue::Reset();
    engine::notifications::Reset();
    engine::platform::ClearClockOverride();
    // Tests never sound: the null output records. The synthesised sounds stay registered.
    engine::audio::Open(engine::audio::Output::Null);
    engine::audio::SetMix({});
    engine::audio::SetPaused(false);
    engine::audio::StopMusic();
    engine::audio::ClearPlayed();
    auto& app = engine::platform::App();
    app.platform = engine::platform::Platform::DesktopPlayer;
    app.isEditor = false;
    app.isMobile = false;
    app.dataPath = dataDir;
    app.persistentDataPath = dataDir;
}

void GameTest::Run(double seconds, float dt) {
    // Rounds to the nearest frame: 1/60 as a float is slightly high, so 0.4 s divides to just
    // under 24 and truncation would run 23.
    const auto frames = static_cast<int>(seconds / dt + 0.5);
    Frames(frames, dt);
}

void GameTest::Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
}

void GameTest::LoadLevelScene(int level, game::LevelMode mode, int frames) {
    // Set before any frame runs, since the first one builds the level.
    game::GameData::level = level;
    game::SceneSettings settings;
    settings.levelMode = mode;
    game::RegisterScenes(engine, settings);
    engine.LoadScene("LevelTexture");
    Frames(frames);
}

}  // namespace testing_support
