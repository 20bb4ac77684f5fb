// prismrun-sim: the game without a window. Boots from "Init", runs frames with a fixed
// frame time as fast as the CPU allows, and prints one JSON object describing the run
// as the last line of standard output. The log goes to standard error.
#include <cstdio>
#include <string>

#include "SimOptions.h"
#include "backends/headless/HeadlessBackend.h"
#include "backends/headless/InputScript.h"
#include "engine/core/core.h"
#include "engine/json/json.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/devtools/LevelDump.h"
#include "game/flow/MenuManager.h"
#include "game/level/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/scenes/Scenes.h"

namespace {

void WriteRound(engine::json::Writer& w) {
    const game::GameController* gc = game::GameController::instance.get();
    w.Key("round").BeginObject();
    w.Key("gameStarted").Bool(gc && gc->gameStarted());
    w.Key("gameOver").Bool(gc && gc->gameOver());
    w.Key("bonusSectionActive").Bool(gc && gc->bonusSectionActive());
    w.Key("characterColor").Int(gc ? gc->characterColor() : 0);
    w.Key("characterScore").Int(gc ? gc->characterScore() : 0);
    w.Key("levelScore").Int(gc ? gc->levelScore() : 0);
    w.EndObject();
}

void WriteGameData(engine::json::Writer& w) {
    using game::GameData;
    w.Key("gameData").BeginObject();
    w.Key("init").Bool(GameData::init);
    w.Key("build").Int(GameData::build);
    w.Key("saveFilePath").String(GameData::saveFilePath);
    w.Key("gifNumber").Int(GameData::gifNumber);
    w.Key("screenshotNumber").Int(GameData::screenshotNumber);
    w.Key("screenshotResolution").Int(GameData::screenshotResolution);
    w.Key("screenShake").Int(GameData::screenShake);
    w.Key("vibrationsActive").Bool(GameData::vibrationsActive);
    w.Key("soundsActive").Bool(GameData::soundsActive);
    w.Key("musicVolume").Int(GameData::musicVolume);
    w.Key("sfxVolume").Int(GameData::sfxVolume);
    w.Key("playTime").Float(GameData::playTime);
    w.Key("level").Int(GameData::level);
    w.Key("noAdsPurchased").Bool(GameData::noAdsPurchased);
    w.EndObject();
}

void WriteRunner(engine::json::Writer& w) {
    const game::LevelController* level = game::LevelController::instance.get();
    const engine::Transform* t = level ? level->player.get() : nullptr;
    const game::PlayerController* runner = t ? t->gameObject().GetComponent<game::PlayerController>() : nullptr;
    w.Key("runner").BeginObject();
    const glm::vec3 p = t ? t->position() : glm::vec3(0.0f);
    w.Key("position").BeginArray().Float(p.x).Float(p.y).Float(p.z).EndArray();
    w.Key("active").Bool(runner && runner->active);
    w.Key("inAir").Bool(runner && runner->inAir);
    w.Key("isInSpaceship").Bool(runner && runner->isInSpaceship);
    float yaw = t ? t->eulerAngles().y : 0.0f;
    if (yaw > 180.0f) yaw -= 360.0f;
    w.Key("yaw").Float(yaw);
    w.EndObject();
    w.Key("level").BeginObject();
    w.Key("turns").Int(level ? level->turnsCompleted() : 0);
    w.Key("canRotateLevel").Bool(level && level->canRotateLevel());
    w.EndObject();
}

bool StartScreenShows() {
    const game::GameController* gc = game::GameController::instance.get();
    const game::MenuManager* menus = gc ? gc->menuComp.get() : nullptr;
    return menus && menus->menuMain && menus->menuMain->activeInHierarchy();
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimOptions options;
    std::string error;
    if (!sim::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n%s", error.c_str(), sim::Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(sim::Usage(), stdout);
        return 0;
    }
    backends::headless::InputScript script;
    if (!options.inputFile.empty() && !script.Load(options.inputFile, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        return 2;
    }

    auto& app = engine::platform::App();
    app.platform = options.editor ? engine::platform::Platform::DesktopEditor : engine::platform::Platform::DesktopPlayer;
    if (!options.platform.empty() && !engine::platform::ParsePlatform(options.platform, app.platform)) {
        std::fprintf(stderr, "prismrun-sim: unknown platform '%s'\n%s", options.platform.c_str(), sim::Usage());
        return 2;
    }
    app.isEditor = app.platform == engine::platform::Platform::DesktopEditor;
    app.isMobile = engine::platform::GroupOf(app.platform) == engine::platform::PlatformGroup::Phone;
    app.dataPath = options.dataDir.empty() ? engine::platform::DefaultDataDir() : options.dataDir;
    app.persistentDataPath = app.dataPath;
    if (!engine::platform::CreateDirectories(app.dataPath)) {
        std::fprintf(stderr, "prismrun-sim: cannot create the data folder '%s'\n", app.dataPath.c_str());
        return 2;
    }

    game::SceneSettings scenes;
    if (!options.levelMode.empty()) game::ParseLevelMode(options.levelMode, scenes.levelMode);
    scenes.assetsDir = options.assetsDir;

    engine::Engine engine;
    game::GameApp game(engine, scenes);
    game.Boot();
    std::string dump;

    bool levelApplied = !options.hasLevel;
    bool started = false;
    backends::headless::Options run;
    run.frameTime = options.dt;
    run.maxFrames = options.frames;
    run.maxSeconds = options.seconds;
    // A dump needs only the boot and the first frame of the level.
    if (options.dumpLevel && !options.lengthGiven) run.maxSeconds = 4.0;
    const long long frames = backends::headless::Run(run, [&](float dt) {
        script.FeedUntil(engine.clock().time() + dt, engine.input());
        game.Frame(dt);
        // The developer menu's level choice: once the save is loaded, before the game scene builds.
        if (!levelApplied && !game::GameData::init) {
            game::GameData::level = options.level;
            levelApplied = true;
        }
        if (options.dumpLevel && engine.activeSceneName() == game::kSceneLevel) {
            const game::LevelController* level = game::LevelController::instance.get();
            if (level && level->started()) {
                dump = game::DumpLevelJson(*level, game::LevelModeName(scenes.levelMode));
                return false;
            }
        }
        if (options.pressStart && !started && engine.activeSceneName() == game::kSceneLevel && StartScreenShows()) {
            started = true;
            game::GameController::instance->menuComp->menuMain->GetComponent<game::MenuMain>()->PressStart();
        }
        return true;
    });
    game.Quit();
    std::fflush(stderr);
    if (options.dumpLevel) {
        if (dump.empty()) {
            std::fprintf(stderr, "prismrun-sim: the level was not built within the run (give more --seconds)\n");
            return 1;
        }
        std::printf("%s\n", dump.c_str());
        return 0;
    }

    engine::json::Writer w;
    w.BeginObject();
    w.Key("scene").String(engine.activeSceneName());
    w.Key("frames").Int(frames);
    w.Key("time").Double(engine.clock().time());
    WriteRound(w);
    WriteRunner(w);
    WriteGameData(w);
    w.EndObject();
    std::fflush(stderr);
    std::printf("%s\n", w.str().c_str());
    return 0;
}
