// The desktop window backend: a GLFW window with a GL 3.3 core context, the mouse as the
// pointer (pixels, origin bottom-left), the keys R and S (M to the program), and the frame held at the
// game's target frame rate. It drives the same frame callback as the headless backend
// and draws the scene after each frame (backends/gl). While the window has no focus the game is
// paused: no frame runs and no time passes for it (except in scripted runs with a fixed
// frame time, which go on regardless).
#pragma once

#include <functional>
#include <string>

#include "engine/core/engine.h"

namespace backends::gl {
class GlRenderer;
}

namespace backends::window {

struct Options {
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    std::string title = "Prism Run";
    std::string fontPath;
    float fixedFrameTime = 0.0f;  // above 0: every frame advances by this, as fast as drawing allows
    long long maxFrames = 0;      // 0: no limit
    double maxSeconds = 0.0;      // 0: no limit (game seconds of frame time)
    // Paced runs are held at this rate until the game sets its own target frame rate, so
    // the boot does not spin unpaced before it gets there.
    int frameRateBeforeTarget = 60;
};

// Where the time of the run went, for the closing summary.
struct RunStats {
    long long frames = 0;
    double wallSeconds = 0.0;
    double simulationSeconds = 0.0;  // inside the frame callback
    double renderSeconds = 0.0;      // building the draw list, GL calls and the swap
    double drawListSeconds = 0.0;    // of which building the draw list
    long long drawCalls = 0;         // summed over the frames
    int maxDrawCalls = 0;
    std::size_t maxParticles = 0;  // drawn in one frame
};

struct Hooks {
    // One frame of the game (dt seconds); false stops the run.
    std::function<bool(float dt)> frame;
    // After the scene is drawn and before the picture is shown: capture and checks.
    std::function<void(gl::GlRenderer& renderer, long long frame)> afterDraw;
    // Pointer and key events as they arrive, for recording (time is game time).
    std::function<void(const char* kind, float x, float y)> onPointer;
    std::function<void(char key)> onKey;
    // Keys the program itself answers, not the game (M: the level's map).
    std::function<void(char key)> onProgramKey;
};

// Outcome of a run.
enum class RunResult { Finished, NoDisplay, Failed };

// False, with the one line to tell the user, when there is no display to open a window on.
bool HasDisplay(std::string& message);

// Opens the window, runs until it is closed or a limit is reached, closes it. `message`
// explains a NoDisplay or Failed result in one line.
RunResult Run(engine::Engine& engine, const Options& options, const Hooks& hooks, RunStats& stats, std::string& message);

}  // namespace backends::window
