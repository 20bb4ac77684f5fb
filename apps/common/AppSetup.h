// What the programs share around their own code: reading the command line and the input
// script, the application information for the platform and data folder, the sound
// output, the run's summary, and the scripted start of a round (the level choice,
// pressing start).
#pragma once

#include <string>

#include "apps/common/AudioCapture.h"
#include "apps/common/InputRecorder.h"
#include "apps/common/InputScript.h"
#include "apps/common/LevelFileWatch.h"
#include "apps/common/ProgramOptions.h"
#include "apps/common/RunInterface.h"
#include "engine/core/core.h"
#include "engine/json/json.h"
#include "engine/platform/platform.h"
#include "game/scenes/Scenes.h"
#include "tools/autopilot/Autopilot.h"

namespace host {

// "<program>: <error>", then the program's own usage (empty for none) and the shared
// one, on standard error. Returns the exit code of a bad command line, 2.
int UsageError(const char* program, const char* ownUsage, const std::string& error);
// Reads the shared options (the program's own were taken out of argv). False when the
// program ends here with `exitCode`: 2 after a UsageError, 0 after printing both usages
// for --help.
bool ReadOptions(const char* program, const char* ownUsage, int argc, char** argv, ProgramOptions& out, int& exitCode);
// Loads --input's script, when one is given. False after "<program>: <why>" on
// standard error (the program ends with 2), also when the script is a recording made
// with another level mode or frame time (`dt` 0: the run has none fixed).
bool LoadInputScript(const char* program, const ProgramOptions& options, float dt, InputScript& script);
// Feeds the script's events due in the frame of length `dt` that starts now: a start
// event presses start the way --press-start does (while its screen shows), and what goes
// in is recorded too when a recording is kept.
void FeedScript(InputScript& script, engine::Engine& engine, float dt, InputRecorder* recorder);

// Fills engine::platform::App() for a platform: its editor and phone flags, and the data
// folder (also the persistent one).
void DescribeApp(engine::platform::Platform platform, const std::string& dataPath);
// Fills engine::platform::App() from the options and creates the data folder. False
// with a message on a bad platform name or a folder that cannot be made.
bool SetUpApp(const ProgramOptions& options, std::string& error);
game::SceneSettings SceneSettingsFrom(const ProgramOptions& options);
// --level-file: reads the picture before the boot and has the image mode play it; the
// save keeps its level. A picture that does not decode is "<program>: <error>" on
// standard error; with `mustDecode` the result is then false (the program ends with 2),
// otherwise the level scene shows an empty tunnel and the error until a good save.
bool PlayLevelFile(const char* program, const ProgramOptions& options, bool mustDecode, LevelFileWatch& watch,
                   game::SceneSettings& scenes);

// Headless runs are silent unless asked to render their sound (--audio-out): then the
// mixer renders into `capture` for the run's expected length. False with a message.
bool OpenHeadlessSound(const ProgramOptions& options, AudioCapture& capture, std::string& error);
// The window and the page play on the system's device: silence where there is none; the
// browser keeps it suspended until the first touch and the output resumes then.
void OpenDeviceSound();

// The run's summary fields: the scene, frames and time, the round's state and the game data.
void WriteRunSummary(engine::json::Writer& w, engine::Engine& engine, long long frames);
// Those fields as one JSON object.
std::string RunSummaryJson(engine::Engine& engine, long long frames);

// The autopilot's pointer goes to the engine's input, and to the recording if one is kept.
class BotInput final : public tools::InputSink {
public:
    BotInput(engine::Engine& e, InputRecorder* recorder) : engine_(e), recorder_(recorder) {}
    void BeginFrame(float dt) { dt_ = dt; }
    void Down(glm::vec2 p) override { Feed(InputEvent::Kind::Down, p); }
    void Move(glm::vec2 p) override { Feed(InputEvent::Kind::Move, p); }
    void Up(glm::vec2 p) override { Feed(InputEvent::Kind::Up, p); }

private:
    void Feed(InputEvent::Kind kind, glm::vec2 p);
    engine::Engine& engine_;
    InputRecorder* recorder_;
    float dt_ = 1.0f / 60.0f;
};

// Called after every frame: applies --level once the save file is loaded (before the
// game scene builds), presses buttons by name as they show (--press), and presses start
// once the start screen shows (--press-start, --bot).
class RoundDriver {
public:
    explicit RoundDriver(const ProgramOptions& options) : options_(options), levelApplied_(!options.hasLevel) {
        for (const std::string& name : options.presses) presses_.Add(name);
    }
    // Its presses go to the recording too, and the recording's header gets the run's level,
    // level mode and frame time (`dt` 0: varying).
    void RecordInto(InputRecorder* recorder, float dt);
    // Once the level is known (the save file loaded, --level applied): false with the
    // reason, once, when `script` is a recording of another level.
    bool CheckLevel(const InputScript& script, std::string& why);
    void AfterFrame(engine::Engine& engine) {
        ApplyLevel();
        Press(engine);
    }
    // The two halves of AfterFrame, for a program with work of its own between them.
    void ApplyLevel();
    // True in the frame it pressed start.
    bool Press(engine::Engine& engine);
    // The next round (another level loaded): start is pressed again once its screen shows.
    void NextRound() { started_ = false; }

private:
    const ProgramOptions& options_;
    PressQueue presses_;
    bool levelApplied_;
    bool started_ = false;
    InputRecorder* recorder_ = nullptr;
    RecordedRun recorded_;
    bool levelKnown_ = false;
    bool levelChecked_ = false;
    int startLevel_ = 0;
};

}  // namespace host
