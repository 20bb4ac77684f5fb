// What the headless and the windowed program share once their options are read: the
// application information for the platform and data folder, and the scripted start of
// a round (the level choice, pressing start).
#pragma once

#include <string>

#include "SimInterface.h"
#include "SimOptions.h"
#include "backends/headless/InputRecorder.h"
#include "engine/core/core.h"
#include "game/scenes/Scenes.h"
#include "tools/autopilot/Autopilot.h"

namespace sim {

// Fills engine::platform::App() from the options and creates the data folder. False
// with a message on a bad platform name or a folder that cannot be made.
bool SetUpApp(const SimOptions& options, std::string& error);
game::SceneSettings SceneSettingsFrom(const SimOptions& options);
// One JSON object: the scene, frames and time, the round's state and the game data.
std::string RunSummaryJson(engine::Engine& engine, long long frames);

// The autopilot's pointer goes to the engine's input, and to the recording if one is kept.
class BotInput final : public tools::InputSink {
public:
    BotInput(engine::Engine& e, backends::headless::InputRecorder* recorder) : engine_(e), recorder_(recorder) {}
    void BeginFrame(float dt) { dt_ = dt; }
    void Down(glm::vec2 p) override { Feed(backends::headless::InputEvent::Kind::Down, p); }
    void Move(glm::vec2 p) override { Feed(backends::headless::InputEvent::Kind::Move, p); }
    void Up(glm::vec2 p) override { Feed(backends::headless::InputEvent::Kind::Up, p); }

private:
    void Feed(backends::headless::InputEvent::Kind kind, glm::vec2 p);
    engine::Engine& engine_;
    backends::headless::InputRecorder* recorder_;
    float dt_ = 1.0f / 60.0f;
};

// Called after every frame: applies --level once the save file is loaded (before the
// game scene builds), presses buttons by name as they show (--press), and presses start
// once the start screen shows (--press-start, --bot).
class RoundDriver {
public:
    explicit RoundDriver(const SimOptions& options) : options_(options), levelApplied_(!options.hasLevel) {
        for (const std::string& name : options.presses) presses_.Add(name);
    }
    void AfterFrame(engine::Engine& engine);

private:
    const SimOptions& options_;
    PressQueue presses_;
    bool levelApplied_;
    bool started_ = false;
};

}  // namespace sim
