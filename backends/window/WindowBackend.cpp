/*
 * Opens a GLFW window, turns its events into engine input and hook calls, and runs the loop that
 * steps the game and draws it. The callbacks and the loop share one WindowState, which lives on
 * Run's stack and is reached through the window's user pointer. The callbacks fire inside the
 * loop's poll and wait calls, on the same thread, so that state needs no lock. Set-up goes GLFW,
 * window, context, renderer, and is undone in the reverse order.
 */
#include "backends/window/WindowBackend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "backends/gl/Frame.h"
#include "backends/gl/GlRenderer.h"
#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/render/draw.h"
#include "engine/ui/ui.h"

namespace backends::window {
namespace {

struct WindowState {
    engine::Engine* engine = nullptr;
    const Hooks* hooks = nullptr;
    bool focused = true;
    // Set on losing and on gaining focus; the loop clears it at the next frame it runs, which
    // after a pause is the first one back.
    bool focusChanged = false;
    bool showStats = false;
    // Pairs presses with releases: moves and releases are forwarded only while this is set.
    bool mouseDown = false;
};

// Valid only once Run has set the user pointer, which it does before installing the callbacks.
WindowState& StateOf(GLFWwindow* w) { return *static_cast<WindowState*>(glfwGetWindowUserPointer(w)); }

// Window coordinates (origin top-left) to framebuffer pixels with the origin bottom-left.
glm::vec2 PointerPixels(GLFWwindow* w, double x, double y) {
    // The two sizes differ on scaled displays. With a 540x960 window over a 1080x1920 framebuffer,
    // the cursor at (100, 60) becomes (200, 1800): both scales are 2, and y is flipped as 960 - 60
    // before scaling. The max calls keep a zero-sized window from dividing by zero.
    int ww = 1, wh = 1, fw = 1, fh = 1;
    glfwGetWindowSize(w, &ww, &wh);
    glfwGetFramebufferSize(w, &fw, &fh);
    const float sx = static_cast<float>(fw) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(fh) / static_cast<float>(std::max(wh, 1));
    return {static_cast<float>(x) * sx, (static_cast<float>(wh) - static_cast<float>(y)) * sy};
}

void OnMouseButton(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    WindowState& s = StateOf(w);
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    const glm::vec2 p = PointerPixels(w, x, y);
    if (action == GLFW_PRESS) {
        s.mouseDown = true;
        s.engine->input().PointerDown(p);
        if (s.hooks->onPointer) s.hooks->onPointer("down", p.x, p.y);
    } else if (action == GLFW_RELEASE && s.mouseDown) {
        s.mouseDown = false;
        s.engine->input().PointerUp(p);
        if (s.hooks->onPointer) s.hooks->onPointer("up", p.x, p.y);
    }
}

void OnCursor(GLFWwindow* w, double x, double y) {
    WindowState& s = StateOf(w);
    if (!s.mouseDown) return;
    const glm::vec2 p = PointerPixels(w, x, y);
    s.engine->input().PointerMove(p);
    if (s.hooks->onPointer) s.hooks->onPointer("move", p.x, p.y);
}

void OnKey(GLFWwindow* w, int key, int, int action, int) {
    // Key repeat passes for backspace alone, so holding R, S, M or F3 acts once per press while
    // holding backspace keeps deleting.
    if (action != GLFW_PRESS && !(action == GLFW_REPEAT && key == GLFW_KEY_BACKSPACE)) return;
    WindowState& s = StateOf(w);
    // GLFW also reports a typed R or S as a character, so the same press can reach OnChar as text.
    if (key == GLFW_KEY_R || key == GLFW_KEY_S) {
        s.engine->input().PressKey(key == GLFW_KEY_R ? engine::Key::R : engine::Key::S);
        if (s.hooks->onKey) s.hooks->onKey(key == GLFW_KEY_R ? 'R' : 'S');
    } else if (key == GLFW_KEY_BACKSPACE) {
        // GLFW sends no character event for backspace, so it joins the text stream here as a
        // control character.
        s.engine->input().TypeText("\b");
    } else if (key == GLFW_KEY_M) {
        if (s.hooks->onProgramKey) s.hooks->onProgramKey('M');
    } else if (key == GLFW_KEY_F3) {
        s.showStats = !s.showStats;
    }
}

void OnChar(GLFWwindow* w, unsigned int codepoint) {
    // The font has ASCII; other characters are not typed.
    if (codepoint < 32 || codepoint > 126) return;
    // The view below points at this local, so it is valid only during the call.
    const char c = static_cast<char>(codepoint);
    StateOf(w).engine->input().TypeText(std::string_view(&c, 1));
}

void OnFocus(GLFWwindow* w, int focused) {
    WindowState& s = StateOf(w);
    s.focused = focused == GLFW_TRUE;
    s.focusChanged = true;
}

void OnGlfwError(int, const char* description) { engine::log::Warning(std::string("GLFW: ") + description); }

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr const char* kNoDisplay =
    "no display to open a window on (DISPLAY is not set); run it under a virtual display: xvfb-run -a -s '-screen 0 1280x1024x24' ./scripts/play";

}  // namespace

bool HasDisplay(std::string& message) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display. On success the message is left
    // untouched.
    if ((x && *x) || (wayland && *wayland)) return true;
    message = kNoDisplay;
    return false;
}

RunResult Run(engine::Engine& engine, const Options& options, const Hooks& hooks, RunStats& stats, std::string& message) {
    stats = RunStats{};
    if (!HasDisplay(message)) return RunResult::NoDisplay;
    // Installed before glfwInit, which GLFW permits, so that errors from a failing start are
    // logged too.
    glfwSetErrorCallback(OnGlfwError);
    if (!glfwInit()) {
        message = "cannot connect to the display; run it under a virtual display: xvfb-run -a -s '-screen 0 1280x1024x24' ./scripts/play";
        return RunResult::NoDisplay;
    }
    // Hints affect only windows created after them, so they must stay ahead of glfwCreateWindow.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 0);
    // A null monitor means an ordinary window. Fullscreen takes the monitor's current resolution,
    // or the requested size if the mode cannot be read.
    GLFWmonitor* monitor = options.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    int width = options.width, height = options.height;
    if (monitor) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            width = mode->width;
            height = mode->height;
        }
    }
    GLFWwindow* window = glfwCreateWindow(width, height, options.title.c_str(), monitor, nullptr);
    if (!window) {
        glfwTerminate();
        message = "cannot open a window with OpenGL 3.3 core on this display";
        return RunResult::Failed;
    }
    // The swap interval and the renderer's GL calls need a current context, so this comes before
    // both.
    glfwMakeContextCurrent(window);
    const bool paced = options.fixedFrameTime <= 0.0f;
    // Scripted runs (a fixed frame time, or a run that ends by itself after --seconds or
    // --frames) ignore the focus: several windows on one display, as in the tests, must
    // not stop each other.
    const bool pausesOutOfFocus = paced && options.maxSeconds <= 0.0 && options.maxFrames <= 0;
    // Paced runs wait for vsync; with a fixed frame time the swap should not hold the loop back.
    glfwSwapInterval(paced ? 1 : 0);

    WindowState state;
    state.engine = &engine;
    state.hooks = &hooks;
    glfwSetWindowUserPointer(window, &state);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetKeyCallback(window, OnKey);
    glfwSetWindowFocusCallback(window, OnFocus);
    glfwSetCharCallback(window, OnChar);

    RunResult result = RunResult::Finished;
    {
        // The enclosing block destroys the renderer while the window and its context still exist.
        gl::GlRenderer renderer;
        std::string error;
        if (!renderer.Init(options.fontPath, error)) {
            message = "the renderer cannot start: " + error;
            result = RunResult::Failed;
        } else {
            engine::RenderRegistry& registry = engine.Service<engine::RenderRegistry>();
            registry.device = &renderer;
            const Clock::time_point start = Clock::now();
            Clock::time_point last = start;
            Clock::time_point nextFrame = start;
            double gameSeconds = 0.0;
            double simAverage = 0.0, renderAverage = 0.0;
            std::vector<engine::ui::DrawItem> uiItems;
            bool audioPaused = false;
            while (!glfwWindowShouldClose(window)) {
                if (options.maxFrames > 0 && stats.frames >= options.maxFrames) break;
                // Counts the clamped frame times, not wall time; a sum within 1e-9 of the limit
                // counts as reached.
                if (options.maxSeconds > 0.0 && gameSeconds + 1e-9 >= options.maxSeconds) break;
                glfwPollEvents();
                // Out of focus nothing is heard: the music holds, effects are dropped.
                if (pausesOutOfFocus && audioPaused == state.focused) {
                    // The two flags should be opposites, so equal values mean the sound is out of
                    // step. This calls the audio layer once per change, not once per frame.
                    audioPaused = !state.focused;
                    engine::audio::SetPaused(audioPaused);
                }
                if (!state.focused && pausesOutOfFocus) {
                    // Paused: nothing moves and no time passes for the round.
                    glfwWaitEventsTimeout(0.25);
                    continue;
                }
                const Clock::time_point now = Clock::now();
                if (state.focusChanged) {
                    state.focusChanged = false;
                    // After ten seconds away, now - last would otherwise be ten seconds; this
                    // makes it zero before clamping.
                    last = now;  // the pause does not count as frame time
                }
                const float dt = gl::ClampFrameTime(paced ? static_cast<float>(Seconds(now - last)) : options.fixedFrameTime);
                last = now;

                int fw = 0, fh = 0;
                glfwGetFramebufferSize(window, &fw, &fh);
                // The interface lays itself out (and hit-tests) for the window as it is now.
                engine.input().SetScreenSize({static_cast<float>(std::max(fw, 1)), static_cast<float>(std::max(fh, 1))});
                const Clock::time_point simStart = Clock::now();
                // A false result does not leave at once: the frame is still drawn, shown and
                // counted before the loop breaks.
                const bool goOn = hooks.frame ? hooks.frame(dt) : true;
                const Clock::time_point simEnd = Clock::now();
                ++stats.frames;
                gameSeconds += dt;

                // Read again because the size may have changed while the frame callback ran.
                glfwGetFramebufferSize(window, &fw, &fh);
                const gl::StatsLine statsLine{dt > 0.0f ? 1.0f / dt : 0.0f, simAverage, renderAverage};
                gl::PresentFrame(engine, renderer, uiItems, fw, fh, state.showStats ? &statsLine : nullptr);
                if (hooks.afterDraw) hooks.afterDraw(renderer, stats.frames);
                glfwSwapBuffers(window);
                // Taken after the swap, so any vsync wait and the afterDraw hook count as render
                // time.
                const Clock::time_point renderEnd = Clock::now();

                const double sim = Seconds(simEnd - simStart), render = Seconds(renderEnd - simEnd);
                stats.simulationSeconds += sim;
                stats.renderSeconds += render;
                // Moving averages in milliseconds, each frame weighing a tenth. From zero, two 10
                // ms frames give 1.0 and then 1.9, so the readings climb over the first frames.
                simAverage += (sim * 1000.0 - simAverage) * 0.1;
                renderAverage += (render * 1000.0 - renderAverage) * 0.1;
                stats.drawCalls += renderer.stats().drawCalls;
                stats.drawListSeconds += renderer.stats().listMs / 1000.0;
                stats.maxDrawCalls = std::max(stats.maxDrawCalls, renderer.stats().drawCalls);
                stats.maxParticles = std::max(stats.maxParticles, renderer.stats().particles);
                if (!goOn) break;

                // Held at the target frame rate when vsync does not (virtual displays), from
                // the first frame on.
                const int set = engine.clock().targetFrameRate();
                const int target = set > 0 ? set : options.frameRateBeforeTarget;
                if (paced && target > 0) {
                    // The deadline advances from the previous deadline, not from now, so small
                    // oversleeps do not add up.
                    nextFrame += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
                    const Clock::time_point after = Clock::now();
                    // Slightly late frames skip the sleep until they catch up. Over 100 ms behind,
                    // as after a pause, the schedule restarts from now, which avoids a burst of
                    // unpaced frames.
                    if (nextFrame > after) std::this_thread::sleep_until(nextFrame);
                    else if (after - nextFrame > std::chrono::milliseconds(100)) nextFrame = after;
                }
            }
            stats.wallSeconds = Seconds(Clock::now() - start);
            // Cleared before the renderer is destroyed, so the registry never keeps a dangling
            // pointer.
            registry.device = nullptr;
        }
    }
    // A failed renderer start also comes through here, so the window is released on that path too.
    glfwDestroyWindow(window);
    glfwTerminate();
    return result;
}

}  // namespace backends::window
