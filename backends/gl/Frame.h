// What the window and the browser do around each step of the game, written once: the
// measured frame time the game is told, and the picture of the frame (the interface laid
// out for the screen as it is now, then the scene drawn under it).
#pragma once

#include <vector>

#include "backends/gl/GlRenderer.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace backends::gl {

// The longest frame the game is told about: a stall (a debugger, a slow disk, a busy
// page) must not turn into one huge physics step.
constexpr float kMaxFrameTime = 1.0f / 3.0f;

// The frame time to step the game by for a measured one: never negative, at most kMaxFrameTime.
float ClampFrameTime(float measured);

// The developer's stats line (F3), drawn over the interface.
struct StatsLine {
    float fps = 0.0f;
    double simMs = 0.0;
    double renderMs = 0.0;
};

// Draws the frame after a step into the default framebuffer of width x height: the
// interface's quads (and the stats line, when given, on top), then the scene with the
// interface over it. `uiItems` is the caller's scratch list, reused every frame.
void PresentFrame(engine::Engine& engine, GlRenderer& renderer, std::vector<engine::ui::DrawItem>& uiItems, int width, int height,
                  const StatsLine* stats = nullptr);

}  // namespace backends::gl
