// Turns the game's interface (engine/ui) into quads for the renderer, at the screen's
// full resolution, and draws the developer's stats line.
#pragma once

#include "backends/gl/GlRenderer.h"
#include "backends/gl/UiBatch.h"
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace backends::gl {

// Lays out the active canvases for the window and adds their images and texts, bottom
// to top. `items` is the caller's scratch list, reused every frame.
void DrawInterface(engine::Engine& engine, UiBatch& ui, std::vector<engine::ui::DrawItem>& items, int width, int height);
// "60 fps · 14 draws · 2.1 ms sim · 5.3 ms draw", top-left (F3 shows it); on a window too
// narrow for one line, two.
void DrawStatsLine(UiBatch& ui, int width, int height, float fps, const FrameStats& last, double simMs, double renderMs);

}  // namespace backends::gl
