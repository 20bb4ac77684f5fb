/*
 * Prepares a scripted run, drives it and sums it up as JSON. SetUpApp fills the application
 * information and SceneSettingsFrom the scene settings; after each frame RoundDriver applies the
 * level, feeds the named presses and presses start once. BotInput passes the autopilot's pointer
 * to the engine, and to a recorder if there is one.
 */
#include "AppSetup.h"

#include "engine/json/json.h"
#include "engine/platform/platform.h"
#include "SimReport.h"
#include "game/flow/GameData.h"

namespace sim {

std::string RunSummaryJson(engine::Engine& engine, long long frames) {
    engine::json::Writer w;
    w.BeginObject();
    w.Key("scene").String(engine.activeSceneName());
    w.Key("frames").Int(frames);
    w.Key("time").Double(engine.clock().time());
    WriteRound(w);
    WriteRunner(w);
    WriteGameData(w);
    w.EndObject();
    return w.str();
}

void BotInput::Feed(backends::headless::InputEvent::Kind kind, glm::vec2 p) {
    using Kind = backends::headless::InputEvent::Kind;
    engine::Input& in = engine_.input();
    if (kind == Kind::Down) in.PointerDown(p);
    else if (kind == Kind::Move) in.PointerMove(p);
    else in.PointerUp(p);
    // Recorded with the clock time and the dt_ last given to BeginFrame, so call that before a
    // frame's events.
    if (recorder_) recorder_->Record(kind, p, engine_.clock().time(), dt_);
}

bool SetUpApp(const SimOptions& options, std::string& error) {
    auto& app = engine::platform::App();
    app.platform = options.editor ? engine::platform::Platform::DesktopEditor : engine::platform::Platform::DesktopPlayer;
    if (!options.platform.empty() && !engine::platform::ParsePlatform(options.platform, app.platform)) {
        error = "unknown platform '" + options.platform + "'";
        return false;
    }
    // Derived after the parse, so a platform given by name overrides the editor option here too.
    app.isEditor = app.platform == engine::platform::Platform::DesktopEditor;
    app.isMobile = engine::platform::GroupOf(app.platform) == engine::platform::PlatformGroup::Phone;
    app.dataPath = options.dataDir.empty() ? engine::platform::DefaultDataDir() : options.dataDir;
    app.persistentDataPath = app.dataPath;
    if (!engine::platform::CreateDirectories(app.dataPath)) {
        error = "cannot create the data folder '" + app.dataPath + "'";
        return false;
    }
    return true;
}

game::SceneSettings SceneSettingsFrom(const SimOptions& options) {
    game::SceneSettings scenes;
    if (!options.levelMode.empty()) game::ParseLevelMode(options.levelMode, scenes.levelMode);
    scenes.assetsDir = options.assetsDir;
    return scenes;
}

void RoundDriver::AfterFrame(engine::Engine& engine) {
    // The developer menu's level choice: once the save is loaded, before the game scene builds.
    if (!levelApplied_ && !game::GameData::init) {
        // levelApplied_ begins true when no level was given, so the level already in the game data
        // stays then.
        game::GameData::level = options_.level;
        levelApplied_ = true;
    }
    presses_.Feed(engine);
    if ((options_.pressStart || options_.bot) && !started_ && engine.activeSceneName() == game::kSceneLevel && StartScreenShows()) {
        // Keeps start to one press per driver, even if the start screen shows again later.
        started_ = true;
        PressStart();
    }
}

}  // namespace sim
