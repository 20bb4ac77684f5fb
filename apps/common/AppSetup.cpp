/*
 * Turns the command line into a set-up program and then drives its rounds from outside the game.
 * The set-up functions refuse a run by returning false with a message, printed or handed back, and
 * leave ending the program to the caller. Once frames run, FeedScript, BotInput and RoundDriver
 * act on the engine first and then pass the same event to an optional InputRecorder, where null
 * means that nothing is kept. Each such event is filed under the frame that will use it, which is
 * why the clock's time is read before that frame starts. RoundDriver waits for the save to load
 * before it touches or reports the level.
 */
#include "apps/common/AppSetup.h"

#include <cstdio>
#include <utility>

#include "apps/common/RunReport.h"
#include "engine/audio/audio.h"
#include "game/flow/GameData.h"

namespace host {

int UsageError(const char* program, const char* ownUsage, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s%s", program, error.c_str(), ownUsage, Usage());
    return 2;
}

bool ReadOptions(const char* program, const char* ownUsage, int argc, char** argv, ProgramOptions& out, int& exitCode) {
    std::string error;
    if (!ParseOptions(argc, argv, out, error)) {
        exitCode = UsageError(program, ownUsage, error);
        return false;
    }
    // A parse error wins over --help, since it has already returned with 2. Help that was asked
    // for goes to standard output and counts as success.
    if (out.help) {
        std::fputs(ownUsage, stdout);
        std::fputs(Usage(), stdout);
        exitCode = 0;
        return false;
    }
    return true;
}

bool LoadInputScript(const char* program, const ProgramOptions& options, float dt, InputScript& script) {
    std::string error;
    if (options.inputFile.empty()) return true;
    if (!script.Load(options.inputFile, error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    // The mode name comes through SceneSettingsFrom, as it does in RoundDriver::RecordInto, so a
    // run without --level-mode compares the same default that its recording wrote down.
    if (!MatchesRun(script.recorded(), game::LevelModeName(SceneSettingsFrom(options).levelMode), dt, error)) {
        std::fprintf(stderr, "%s: cannot replay '%s': %s\n", program, options.inputFile.c_str(), error.c_str());
        return false;
    }
    return true;
}

void FeedScript(InputScript& script, engine::Engine& engine, float dt, InputRecorder* recorder) {
    const double frameStart = engine.clock().time();
    // Most frames have nothing due (always so without a script): no callback is made for them.
    if (!script.HasDue(frameStart + dt)) return;
    // The bound is the frame's end: a frame starting at 2.0 with `dt` 0.02 takes events up to
    // 2.02, and a recorded event of that frame lies at its middle, 2.01. FeedUntil has already
    // passed pointer, key and interface events to the input when this callback sees them; a start
    // event is left for it to carry out.
    script.FeedUntil(frameStart + dt, engine.input(), [&](const InputEvent& e) {
        if (e.kind == InputEvent::Kind::Start) {
            // Beside --press-start the round may have started already: one press only.
            if (engine.activeSceneName() != game::kSceneLevel || !StartScreenShows()) return;
            PressStart();
        }
        // A start that found no start screen has returned above, so the recording holds just the
        // starts that took effect.
        if (recorder) recorder->RecordEvent(e, frameStart, dt);
    });
}

// Writes keys only: the caller must have an object open, and can add keys of its own before
// closing it.
void WriteRunSummary(engine::json::Writer& w, engine::Engine& engine, long long frames) {
    w.Key("scene").String(engine.activeSceneName());
    w.Key("frames").Int(frames);
    w.Key("time").Double(engine.clock().time());
    WriteRound(w);
    WriteRunner(w);
    WriteGameData(w);
}

std::string RunSummaryJson(engine::Engine& engine, long long frames) {
    engine::json::Writer w;
    w.BeginObject();
    WriteRunSummary(w, engine, frames);
    w.EndObject();
    return w.str();
}

// The recorder files the event at the clock's time plus half of `dt_`, so BeginFrame has to give
// the coming frame's length first. At time 1.0 with a length of 0.02 the event is stored at 1.01;
// without BeginFrame the length would be taken as 1/60.
void BotInput::Feed(InputEvent::Kind kind, glm::vec2 p) {
    using Kind = InputEvent::Kind;
    engine::Input& in = engine_.input();
    if (kind == Kind::Down) in.PointerDown(p);
    else if (kind == Kind::Move) in.PointerMove(p);
    else in.PointerUp(p);
    if (recorder_) recorder_->Record(kind, p, engine_.clock().time(), dt_);
}

void DescribeApp(engine::platform::Platform platform, const std::string& dataPath) {
    // A reference, not a copy: the fields below must land in the application information that the
    // rest of the program reads.
    auto& app = engine::platform::App();
    app.platform = platform;
    app.isEditor = app.platform == engine::platform::Platform::DesktopEditor;
    app.isMobile = engine::platform::GroupOf(app.platform) == engine::platform::PlatformGroup::Phone;
    app.dataPath = dataPath;
    app.persistentDataPath = app.dataPath;
}

bool SetUpApp(const ProgramOptions& options, std::string& error) {
    engine::platform::Platform platform = options.editor ? engine::platform::Platform::DesktopEditor : engine::platform::Platform::DesktopPlayer;
    // --editor only chooses the starting value; a platform named with --platform replaces it.
    if (!options.platform.empty() && !engine::platform::ParsePlatform(options.platform, platform)) {
        error = "unknown platform '" + options.platform + "'";
        return false;
    }
    DescribeApp(platform, options.dataDir.empty() ? engine::platform::DefaultDataDir() : options.dataDir);
    const auto& app = engine::platform::App();
    if (!engine::platform::CreateDirectories(app.dataPath)) {
        error = "cannot create the data folder '" + app.dataPath + "'";
        return false;
    }
    // Outputs are checked before the run: a recording refused at the end of a long run is lost.
    const std::pair<const char*, const std::string*> outputs[] = {{"--record", &options.recordFile}, {"--audio-out", &options.audioOut}};
    for (const auto& [option, path] : outputs) {
        std::string why;
        if (!path->empty() && !engine::platform::OutputPathWritable(*path, &why)) {
            error = std::string(option) + ": cannot write '" + *path + "' (" + why + ")";
            return false;
        }
    }
    return true;
}

bool PlayLevelFile(const char* program, const ProgramOptions& options, bool mustDecode, LevelFileWatch& watch,
                   game::SceneSettings& scenes) {
    if (options.levelFile.empty()) return true;
    // Set before the picture is read, so a run that goes on after a failed read is still in image
    // mode and watches the same file. The caller must pass the settings it will build the scenes
    // from.
    scenes.levelMode = game::LevelMode::Image;
    scenes.levelFile = watch.file();
    game::GameData::keepSavedLevel = true;
    if (watch.LoadFirst()) return true;
    std::fprintf(stderr, "%s: %s\n", program, watch.error().c_str());
    return !mustDecode;
}

bool OpenHeadlessSound(const ProgramOptions& options, AudioCapture& capture, std::string& error) {
    if (options.audioOut.empty()) {
        engine::audio::Open(engine::audio::Output::Null);
        return true;
    }
    // A frame count decides the length when there is one: 600 frames at a `dt` of 0.02 make 12 s.
    // Otherwise it is `seconds`. Start uses the figure to refuse a run too long for the file.
    return capture.Start(options.audioOut, options.frames ? options.frames * options.dt : options.seconds, error);
}

void OpenDeviceSound() { engine::audio::Open(engine::audio::Output::Device); }

game::SceneSettings SceneSettingsFrom(const ProgramOptions& options) {
    game::SceneSettings scenes;
    if (!options.levelMode.empty()) game::ParseLevelMode(options.levelMode, scenes.levelMode);
    scenes.assetsDir = options.assetsDir;
    return scenes;
}

// The level is not known yet, so the header is kept in `recorded_` and handed over twice: here
// without a level, and again from ApplyLevel with it. A `dt` of 0 or less marks the frame time as
// varying.
void RoundDriver::RecordInto(InputRecorder* recorder, float dt) {
    recorder_ = recorder;
    recorded_.levelMode = game::LevelModeName(SceneSettingsFrom(options_).levelMode);
    recorded_.hasDt = dt > 0.0f;
    recorded_.dtVarying = dt <= 0.0f;
    recorded_.dt = dt;
    if (recorder_) recorder_->SetRun(recorded_);
}

void RoundDriver::ApplyLevel() {
    // The developer menu's level choice: once the save is loaded, before the game scene builds.
    if (!levelApplied_ && !game::GameData::init) {
        game::GameData::level = options_.level;
        levelApplied_ = true;
    }
    // Read back from the game data, not the options, because without --level the number comes from
    // the save. It is taken once, so a later change of level does not alter the header.
    if (levelApplied_ && !levelKnown_ && !game::GameData::init) {
        levelKnown_ = true;
        startLevel_ = game::GameData::level;
        recorded_.hasLevel = true;
        recorded_.level = startLevel_;
        if (recorder_) recorder_->SetRun(recorded_);
    }
}

// True while the level is unknown only means no objection yet, so ask again after later ApplyLevel
// calls. A mismatch is reported a single time; the caller has to act on that first false.
bool RoundDriver::CheckLevel(const InputScript& script, std::string& why) {
    if (!levelKnown_ || levelChecked_) return true;
    levelChecked_ = true;
    return MatchesLevel(script.recorded(), startLevel_, why);
}

bool RoundDriver::Press(engine::Engine& engine) {
    // Both land before the next frame, which starts now.
    const double nextFrame = engine.clock().time();
    // The last frame's length stands in for the next one's, and the option's value is used while
    // the clock has none. It only places the recorded time.
    const float dt = engine.clock().deltaTime() > 0.0f ? engine.clock().deltaTime() : options_.dt;
    const std::string* pressed = presses_.Feed(engine);
    if (pressed && recorder_) recorder_->RecordPress(*pressed, nextFrame, dt);
    // `started_` limits this to one press a round until NextRound. A named press and the start can
    // share a call: both are recorded at the same time, in this order, which a script permits.
    if ((options_.pressStart || options_.bot) && !started_ && engine.activeSceneName() == game::kSceneLevel && StartScreenShows()) {
        started_ = true;
        PressStart();
        if (recorder_) recorder_->RecordStart(nextFrame, dt);
        return true;
    }
    return false;
}

}  // namespace host
