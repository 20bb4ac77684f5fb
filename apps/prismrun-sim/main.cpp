// prismrun-sim: the game without a window. Boots from "Init", runs frames with a fixed
// frame time as fast as the CPU allows, and prints one JSON object describing the run
// as the last line of standard output. The log goes to standard error. With --bot the
// autopilot plays; with --levels it plays a range of levels, one JSON line per level.
#include <cstdio>
#include <string>

#include "AppSetup.h"
#include "AudioCapture.h"
#include "PeakMemory.h"
#include "RoundTracker.h"
#include "SimInterface.h"
#include "SimOptions.h"
#include "SimReport.h"
#include "backends/headless/HeadlessBackend.h"
#include "backends/headless/InputRecorder.h"
#include "backends/headless/InputScript.h"
#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/json/json.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/devtools/LevelDump.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelController.h"
#include "game/scenes/Scenes.h"
#include "tools/autopilot/Autopilot.h"

namespace {

constexpr double kRoundTimeout = 180.0;  // game seconds: a round still going after this is stuck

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

    if (!sim::SetUpApp(options, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n%s", error.c_str(), sim::Usage());
        return 2;
    }
    const game::SceneSettings scenes = sim::SceneSettingsFrom(options);
    if (options.hasLevels) {
        options.hasLevel = true;
        options.level = options.firstLevel;
    }

    // Headless runs are silent unless asked to render their sound.
    sim::AudioCapture capture;
    if (options.audioOut.empty()) {
        engine::audio::Open(engine::audio::Output::Null);
    } else if (!capture.Start(options.audioOut, options.frames ? options.frames * options.dt : options.seconds, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        return 2;
    }

    engine::Engine engine;
    game::GameApp game(engine, scenes);
    game.Boot();
    std::string dump;

    backends::headless::InputRecorder recorder;
    sim::BotInput botInput(engine, options.recordFile.empty() ? nullptr : &recorder);
    tools::Autopilot bot(engine, botInput);
    sim::RoundTracker rounds;
    int level = options.level;
    bool roundRunning = false;
    int framesSinceEnd = 0;

    // --press NAME: taps through the interface, each once its element shows.
    sim::PressQueue presses;
    for (const std::string& name : options.presses) presses.Add(name);
    bool levelApplied = !options.hasLevel;
    bool started = false;
    const bool pressStart = options.pressStart || options.bot;
    backends::headless::Options run;
    run.frameTime = options.dt;
    run.maxFrames = options.frames;
    run.maxSeconds = options.seconds;
    // A dump needs only the boot and the first frame of the level.
    if (options.dumpLevel && !options.lengthGiven) run.maxSeconds = 4.0;
    const long long frames = backends::headless::Run(run, [&](float dt) {
        script.FeedUntil(engine.clock().time() + dt, engine.input());
        if (options.bot) {
            botInput.BeginFrame(dt);
            bot.BeforeFrame(dt);
        }
        game.Frame(dt);
        capture.RenderUntil(engine.clock().realtimeSinceStartup());
        // The developer menu's level choice: once the save is loaded, before the game scene builds.
        if (!levelApplied && !game::GameData::init) {
            game::GameData::level = options.level;
            levelApplied = true;
        }
        if (options.dumpLevel && engine.activeSceneName() == game::kSceneLevel) {
            const game::LevelController* lc = game::LevelController::instance.get();
            if (lc && lc->started()) {
                dump = game::DumpLevelJson(*lc, game::LevelModeName(scenes.levelMode));
                return false;
            }
        }
        presses.Feed(engine);
        if (pressStart && !started && engine.activeSceneName() == game::kSceneLevel && sim::StartScreenShows()) {
            started = true;
            sim::PressStart();
            rounds.Attach();
            rounds.RoundStarted(engine.clock().time());
            roundRunning = true;
            return true;
        }
        if (!options.hasLevels || !roundRunning) return true;

        // A range of levels: report each round as it ends, then load the next level.
        rounds.AfterFrame(engine.clock().time());
        if (rounds.outcome() == sim::RoundTracker::Outcome::None && rounds.roundTime(engine.clock().time()) > kRoundTimeout) rounds.TimeOut();
        // One frame after the end, so the multiplied score is in.
        if (rounds.outcome() == sim::RoundTracker::Outcome::None) {
            framesSinceEnd = 0;
            return true;
        }
        if (++framesSinceEnd < 2) return true;
        std::printf("%s\n", rounds.Json(level, game::LevelModeName(scenes.levelMode), engine.clock().time()).c_str());
        std::fflush(stdout);
        roundRunning = false;
        if (level >= options.lastLevel) return false;
        ++level;
        game::GameData::level = level;
        bot.Reset();
        started = false;
        game::GameController::instance->LoadNextLevel();
        return true;
    });
    rounds.Detach();
    game.Quit();
    if (!capture.Finish(error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        return 1;
    }
    std::fflush(stderr);
    if (!options.recordFile.empty() && !recorder.Save(options.recordFile, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        return 1;
    }
    if (options.dumpLevel) {
        if (dump.empty()) {
            std::fprintf(stderr, "prismrun-sim: the level was not built within the run (give more --seconds)\n");
            return 1;
        }
        std::printf("%s\n", dump.c_str());
        return 0;
    }

    if (options.notifications) {
        std::printf("%s\n", sim::NotificationsJson().c_str());
        return 0;
    }

    engine::json::Writer w;
    w.BeginObject();
    w.Key("scene").String(engine.activeSceneName());
    w.Key("frames").Int(frames);
    w.Key("time").Double(engine.clock().time());
    sim::WriteRound(w);
    sim::WriteRunner(w);
    sim::WriteGameData(w);
    sim::WriteAudio(w, capture);
    w.Key("peakRssKiB").Int(sim::PeakResidentKiB());
    w.EndObject();
    std::fflush(stderr);
    std::printf("%s\n", w.str().c_str());
    return 0;
}
