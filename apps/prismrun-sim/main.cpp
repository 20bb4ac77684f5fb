// prismrun-sim: the game without a window. Boots from "Init", runs frames with a fixed
// frame time as fast as the CPU allows, and prints one JSON object describing the run
// as the last line of standard output. The log goes to standard error. With --bot the
// autopilot plays; with --levels it plays a range of levels, one JSON line per level.
#include <chrono>
#include <cstdio>
#include <string>

#include "CheckLevels.h"
#include "Jobs.h"
#include "PeakMemory.h"
#include "RoundTracker.h"
#include "apps/common/AppSetup.h"
#include "apps/common/AudioCapture.h"
#include "apps/common/InputRecorder.h"
#include "apps/common/InputScript.h"
#include "apps/common/ProgramOptions.h"
#include "apps/common/RunInterface.h"
#include "backends/headless/HeadlessBackend.h"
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
    host::ProgramOptions options;
    int exitCode = 0;
    if (!host::ReadOptions("prismrun-sim", "", argc, argv, options, exitCode)) return exitCode;
    if (!options.checkLevels.empty()) return sim::CheckLevels(options);
    if (options.jobs > 1) {
        if (sim::PlayInJobs(argc, argv, options, exitCode)) return exitCode;
        std::fprintf(stderr, "prismrun-sim: --jobs: no processes here; one plays the whole range\n");
    }
    host::InputScript script;
    if (!host::LoadInputScript("prismrun-sim", options, options.dt, script)) return 2;

    std::string error;
    if (!host::SetUpApp(options, error)) return host::UsageError("prismrun-sim", "", error);
    game::SceneSettings scenes = host::SceneSettingsFrom(options);
    host::LevelFileWatch levelFile(options.levelFile);
    if (!host::PlayLevelFile("prismrun-sim", options, true, levelFile, scenes)) return 2;
    if (options.hasLevels) {
        options.hasLevel = true;
        options.level = options.firstLevel;
    }

    host::AudioCapture capture;
    if (!host::OpenHeadlessSound(options, capture, error)) {
        std::fprintf(stderr, "prismrun-sim: %s\n", error.c_str());
        return 2;
    }

    engine::Engine engine;
    game::GameApp game(engine, scenes);
    game.Boot();
    std::string dump;

    host::InputRecorder recorder;
    host::BotInput botInput(engine, options.recordFile.empty() ? nullptr : &recorder);
    tools::Autopilot bot(engine, botInput);
    sim::RoundTracker rounds;
    int level = options.level;
    bool roundRunning = false;
    int framesSinceEnd = 0;

    // --level, --press NAME, --press-start and --bot's start: taps through the interface.
    host::RoundDriver driver(options);
    driver.RecordInto(options.recordFile.empty() ? nullptr : &recorder, options.dt);
    std::string mismatch;  // the script is a recording of another level
    backends::headless::Options run;
    run.frameTime = options.dt;
    run.maxFrames = options.frames;
    run.maxSeconds = options.seconds;
    // A dump needs only the boot and the first frame of the level.
    if (options.dumpLevel && !options.lengthGiven) run.maxSeconds = 4.0;
    const auto runStart = std::chrono::steady_clock::now();
    const long long frames = backends::headless::Run(run, [&](float dt) {
        host::FeedScript(script, engine, dt, options.recordFile.empty() ? nullptr : &recorder);
        if (options.bot) {
            botInput.BeginFrame(dt);
            bot.BeforeFrame(dt);
        }
        game.Frame(dt);
        capture.RenderUntil(engine.clock().realtimeSinceStartup());
        driver.ApplyLevel();
        if (!driver.CheckLevel(script, mismatch)) return false;
        if (options.dumpLevel && engine.activeSceneName() == game::kSceneLevel) {
            const game::LevelController* lc = game::LevelController::instance.get();
            if (lc && lc->started()) {
                dump = game::DumpLevelJson(*lc, game::LevelModeName(scenes.levelMode));
                return false;
            }
        }
        if (driver.Press(engine)) {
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
        driver.NextRound();
        game::GameController::instance->LoadNextLevel();
        return true;
    });
    if (options.hasLevels) {
        // The throughput of a played range, boot and level builds included (on standard error:
        // standard output stays the rows).
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
        std::fprintf(stderr, "prismrun-sim: %lld frames in %.3f s: %.0f simulated frames per second\n", frames, wall,
                     wall > 0.0 ? static_cast<double>(frames) / wall : 0.0);
    }
    rounds.Detach();
    game.Quit();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "prismrun-sim: cannot replay '%s': %s\n", options.inputFile.c_str(), mismatch.c_str());
        return 2;
    }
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
        std::printf("%s\n", host::NotificationsJson().c_str());
        return 0;
    }

    engine::json::Writer w;
    w.BeginObject();
    host::WriteRunSummary(w, engine, frames);
    host::WriteAudio(w, capture);
    w.Key("peakRssKiB").Int(sim::PeakResidentKiB());
    w.EndObject();
    std::fflush(stderr);
    std::printf("%s\n", w.str().c_str());
    return 0;
}
