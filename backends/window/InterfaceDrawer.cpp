#include "backends/window/InterfaceDrawer.h"

#include <cstdio>

namespace backends::window {

void DrawInterface(engine::Engine& /*engine*/, UiBatch& /*ui*/, int /*width*/, int /*height*/) {
    // The screens' elements come with the interface layer; until then there is nothing to draw.
}

void DrawStatsLine(UiBatch& ui, int width, int height, float fps, const FrameStats& last, double simMs, double renderMs) {
    char line[160];
    std::snprintf(line, sizeof line, "%.0f fps  %d draws  %zu inst  %.1f ms sim  %.1f ms draw  %dx%d", fps, last.drawCalls, last.instances,
                  simMs, renderMs, last.sceneWidth, last.sceneHeight);
    const float size = static_cast<float>(height) * 0.022f;
    ui.Rect(0.0f, static_cast<float>(height) - size * 1.8f, static_cast<float>(width), size * 1.8f, {0.0f, 0.0f, 0.0f, 0.45f});
    ui.Text(line, size * 0.5f, static_cast<float>(height) - size * 0.9f, size, {1.0f, 1.0f, 1.0f, 1.0f}, Align::Left, false);
}

}  // namespace backends::window
