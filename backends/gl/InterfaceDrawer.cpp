#include "backends/gl/InterfaceDrawer.h"

#include <cstdio>

namespace backends::gl {


void DrawInterface(engine::Engine& engine, UiBatch& ui, std::vector<engine::ui::DrawItem>& items, int width, int height) {
    engine::ui::CollectDrawList(engine, glm::vec2(static_cast<float>(width), static_cast<float>(height)), items);
    const engine::RenderSettings& look = engine.renderSettings();
    for (const engine::ui::DrawItem& item : items) {
        const engine::ui::Rect& r = item.rect;
        const glm::vec4 color = look.ShadeColor(item.color);
        if (item.kind == engine::ui::DrawItem::Kind::Image) {
            // Solid rounded shapes (buttons, badges, bars) sit on a soft shadow, so they
            // lift off a wall of their own colour.
            if (item.cornerRadius > 0.0f && color.a > 0.9f && item.fillAmount > 0.0f) {
                const float o = std::max(2.0f, r.size.y * 0.06f);
                ui.FilledRect(r.min.x, r.min.y - o, r.size.x, r.size.y, item.fillAmount, {0.05f, 0.07f, 0.2f, 0.22f * color.a},
                              item.cornerRadius);
            }
            ui.FilledRect(r.min.x, r.min.y, r.size.x, r.size.y, item.fillAmount, color, item.cornerRadius);
        } else if (item.text && !item.text->empty()) {
            const float y = r.min.y + r.size.y * 0.5f;
            switch (item.alignment) {
                case engine::ui::Align::Left: ui.Text(*item.text, r.min.x, y, item.fontSize, color, Align::Left); break;
                case engine::ui::Align::Center: ui.Text(*item.text, r.min.x + r.size.x * 0.5f, y, item.fontSize, color); break;
                case engine::ui::Align::Right: ui.Text(*item.text, r.max().x, y, item.fontSize, color, Align::Right); break;
            }
        }
    }
}


void DrawStatsLine(UiBatch& ui, int width, int height, float fps, const FrameStats& last, double simMs, double renderMs) {
    char line[160];
    std::snprintf(line, sizeof line, "%.0f fps  %d draws  %zu inst  %.1f ms sim  %.1f ms draw  %dx%d", fps, last.drawCalls, last.instances,
                  simMs, renderMs, last.sceneWidth, last.sceneHeight);
    const float size = static_cast<float>(height) * 0.022f;
    ui.Rect(0.0f, static_cast<float>(height) - size * 1.8f, static_cast<float>(width), size * 1.8f, {0.0f, 0.0f, 0.0f, 0.45f});
    ui.Text(line, size * 0.5f, static_cast<float>(height) - size * 0.9f, size, {1.0f, 1.0f, 1.0f, 1.0f}, Align::Left, false);
}

}  // namespace backends::gl
