// prismrun: the game in a window. The mouse's left button is the finger; R reloads the
// level, S takes a screenshot in the editor and M writes the level picture's map. With
// --level-file the picture is read again whenever it is saved. Takes the headless program's options
// (apps/common), so a scripted round can be played, recorded and captured in the window too.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>

#include "WindowOptions.h"
#include "apps/common/AppSetup.h"
#include "apps/common/InputRecorder.h"
#include "apps/common/InputScript.h"
#include "apps/common/LevelMap.h"
#include "apps/common/RunLog.h"
#include "apps/common/ProgramOptions.h"
#include "backends/gl/GlRenderer.h"
#include "backends/window/WindowBackend.h"
#include "engine/audio/audio.h"
#include "engine/image/image.h"
#include "engine/platform/platform.h"
#include "game/GameApp.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/level/LevelController.h"
#include "tools/autopilot/Autopilot.h"

#ifndef PRISM_FONT_PATH
#define PRISM_FONT_PATH "assets/fonts/Comfortaa-Bold.ttf"
#endif

int main(int argc, char** argv) {
    prismrun::WindowOptions window;
    std::string error;
    if (!prismrun::TakeWindowOptions(argc, argv, window, error)) return host::UsageError("prismrun", prismrun::WindowUsage(), error);
    host::ProgramOptions options;
    int exitCode = 0;
    if (!host::ReadOptions("prismrun", prismrun::WindowUsage(), argc, argv, options, exitCode)) return exitCode;
    if (options.dumpLevel) {
        std::fprintf(stderr, "prismrun: --dump-level is prismrun-sim's; it needs no window\n");
        return 2;
    }
    host::InputScript script;
    if (!host::LoadInputScript("prismrun", options, window.fixedFrameTime ? options.dt : 0.0f, script)) return 2;
    if (!host::SetUpApp(options, error)) {
        std::fprintf(stderr, "prismrun: %s\n", error.c_str());
        return 2;
    }

    if (!backends::window::HasDisplay(error)) {
        std::fprintf(stderr, "prismrun: %s\n", error.c_str());
        return 2;
    }
    // --level-file: a picture that does not decode yet is shown as its error over an empty
    // tunnel until it is saved again.
    game::SceneSettings scenes = host::SceneSettingsFrom(options);
    host::LevelFileWatch levelFile(options.levelFile);
    host::PlayLevelFile("prismrun", options, false, levelFile, scenes);
    host::OpenDeviceSound();
    engine::Engine engine;
    game::GameApp game(engine, scenes);
    game.Boot();
    host::RoundDriver driver(options);

    host::InputRecorder recorder;
    host::InputRecorder* recording = options.recordFile.empty() ? nullptr : &recorder;
    driver.RecordInto(recording, window.fixedFrameTime ? options.dt : 0.0f);
    std::string mismatch;  // the script is a recording of another level
    host::BotInput botInput(engine, recording);
    tools::Autopilot bot(engine, botInput);
    float lastDt = window.fixedFrameTime ? options.dt : 1.0f / 60.0f;
    host::RunLog runLog;
    bool roundStarted = false;
    std::size_t nextCapture = 0;
    int captureFailures = 0;
    backends::window::Hooks hooks;
    hooks.frame = [&](float dt) {
        host::FeedScript(script, engine, dt, recording);
        if (options.bot) {
            botInput.BeginFrame(dt);
            bot.BeforeFrame(dt);
        }
        lastDt = dt;
        game.Frame(dt);
        if (!options.levelFile.empty()) levelFile.AfterFrame(engine, "prismrun");
        // The round as the map draws it: from each press of start.
        const game::GameController* gc = game::GameController::instance.get();
        const bool started = gc && gc->gameStarted();
        if (started && !roundStarted) runLog.RoundStarted(engine.clock().time());
        roundStarted = started;
        if (started) runLog.AfterFrame(engine.clock().time());
        driver.AfterFrame(engine);
        return driver.CheckLevel(script, mismatch);
    };
    // M: the map of the level being played, with this round's path, beside the picture
    // (NAME.map.png) or, for the level list's images, in the data folder.
    hooks.onProgramKey = [&](char key) {
        const game::LevelController* lc = game::LevelController::instance.get();
        if (key != 'M' || !lc || !lc->levelTexture) {
            std::fprintf(stderr, "prismrun: M draws the map of a level picture (--level-file or --level-mode image)\n");
            return;
        }
        const std::filesystem::path picture(options.levelFile);
        const std::string path = options.levelFile.empty()
                                     ? engine::platform::JoinPath({engine::platform::App().dataPath, "level-" + std::to_string(game::GameData::level) + std::string(".map.png")})
                                     : (picture.parent_path() / (picture.stem().string() + ".map.png")).string();
        std::string why;
        if (host::WriteLevelMap(path, *lc->levelTexture, &runLog, why)) std::fprintf(stderr, "prismrun: map written to %s\n", path.c_str());
        else std::fprintf(stderr, "prismrun: %s\n", why.c_str());
    };
    hooks.afterDraw = [&](backends::gl::GlRenderer& renderer, long long) {
        while (nextCapture < window.captures.size() && engine.clock().time() + 1e-9 >= window.captures[nextCapture].time) {
            const std::string& path = window.captures[nextCapture++].path;
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            const std::vector<uint8_t> png = renderer.ReadScreen(rgba, w, h)
                                                 ? engine::image::EncodePng(engine::image::Image(w, h, std::move(rgba)))
                                                 : std::vector<uint8_t>{};
            if (png.empty() || !engine::platform::WriteOutputFile(path, png.data(), png.size())) {
                std::fprintf(stderr, "prismrun: cannot write the capture %s\n", path.c_str());
                ++captureFailures;
            }
        }
    };
    if (recording) {
        // The mouse and keys as they arrive, between frames: each lands in the next frame.
        using Kind = host::InputEvent::Kind;
        hooks.onPointer = [&](const char* kind, float x, float y) {
            const Kind k = kind[0] == 'd' ? Kind::Down : kind[0] == 'm' ? Kind::Move : Kind::Up;
            recorder.Record(k, {x, y}, engine.clock().time(), lastDt);
        };
        hooks.onKey = [&](char key) {
            recorder.Record(Kind::Key, {0.0f, 0.0f}, engine.clock().time(), lastDt, key == 'R' ? engine::Key::R : engine::Key::S);
        };
    }
    backends::window::Options run;
    run.width = window.width;
    run.height = window.height;
    run.fullscreen = window.fullscreen;
    run.fontPath = PRISM_FONT_PATH;
    run.fixedFrameTime = window.fixedFrameTime ? options.dt : 0.0f;
    // Without --frames or --seconds the window runs until it is closed.
    if (options.lengthGiven) {
        run.maxFrames = options.frames;
        run.maxSeconds = options.seconds;
    }
    backends::window::RunStats stats;
    const backends::window::RunResult result = backends::window::Run(engine, run, hooks, stats, error);
    if (result == backends::window::RunResult::NoDisplay) {
        std::fprintf(stderr, "prismrun: %s\n", error.c_str());
        return 2;
    }
    // Closing the window quits the game: components keep what they save (the play time).
    game.Quit();
    engine::audio::Close();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "prismrun: cannot replay '%s': %s\n", options.inputFile.c_str(), mismatch.c_str());
        return 2;
    }
    if (recording && !recorder.Save(options.recordFile, error)) std::fprintf(stderr, "prismrun: %s\n", error.c_str());
    if (result == backends::window::RunResult::Failed) {
        std::fprintf(stderr, "prismrun: %s\n", error.c_str());
        return 1;
    }
    if (stats.frames > 0) {
        const double n = static_cast<double>(stats.frames);
        std::fprintf(stderr, "prismrun: %lld frames in %.1f s (%.1f fps); per frame %.2f ms simulation, %.2f ms rendering (%.2f ms draw list); %.1f draw calls (most %d); at most %zu particles\n",
                     stats.frames, stats.wallSeconds, n / std::max(stats.wallSeconds, 1e-6), stats.simulationSeconds * 1000.0 / n,
                     stats.renderSeconds * 1000.0 / n, stats.drawListSeconds * 1000.0 / n, static_cast<double>(stats.drawCalls) / n, stats.maxDrawCalls, stats.maxParticles);
    }
    std::fflush(stderr);
    if (window.summary) std::printf("%s\n", host::RunSummaryJson(engine, stats.frames).c_str());
    return captureFailures > 0 ? 1 : 0;
}
