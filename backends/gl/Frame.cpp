#include "backends/gl/Frame.h"

#include <algorithm>

#include "backends/gl/InterfaceDrawer.h"
#include "engine/render/draw.h"

namespace backends::gl {

float ClampFrameTime(float measured) { return std::clamp(measured, 0.0f, kMaxFrameTime); }

void PresentFrame(engine::Engine& engine, GlRenderer& renderer, std::vector<engine::ui::DrawItem>& uiItems, int width, int height,
                  const StatsLine* stats) {
    renderer.ui().Clear();
    DrawInterface(engine, renderer.ui(), uiItems, width, height);
    // The counts of the frame drawn before this one: this one's are not in yet.
    if (stats) DrawStatsLine(renderer.ui(), width, height, stats->fps, renderer.stats(), stats->simMs, stats->renderMs);
    renderer.DrawFrame(engine.Service<engine::RenderRegistry>(), width, height);
}

}  // namespace backends::gl
