#include "backends/gl/InterfaceDrawer.h"

#include <algorithm>
#include <cstdio>

namespace backends::gl {


void DrawInterface(engine::Engine& engine, UiBatch& ui, std::vector<engine::ui::DrawItem>& items, int width, int height) {
    engine::ui::CollectDrawList(engine, glm::vec2(static_cast<float>(width), static_cast<float>(height)), items);
    const engine::RenderSettings& look = engine.renderSettings();
    for (const engine::ui::DrawItem& item : items) {
        const engine::ui::Rect& r = item.rect;
        glm::vec4 color = look.ShadeColor(item.color);
        if (item.kind == engine::ui::DrawItem::Kind::Image) {
            // Solid rounded shapes (buttons, badges, bars, panels) sit on a soft shadow, so
            // they lift off a wall of their own colour: a little below, blurred, never a slab.
            const float shorter = std::min(r.size.x, r.size.y);
            if (item.cornerRadius > 0.0f && color.a > 0.9f && item.fillAmount > 0.0f) {
                const float o = std::clamp(shorter * 0.05f, 2.0f, 10.0f);
                ui.SoftShadow(r.min.x, r.min.y - o, r.size.x * item.fillAmount, r.size.y, {0.03f, 0.04f, 0.14f, 0.35f * color.a},
                              item.cornerRadius, std::clamp(shorter * 0.06f, 2.0f, 18.0f));
            }
            engine::ui::Rect shown = r;
            if (item.pressed) {
                // Held down: a shade darker and pushed in a little.
                color = glm::vec4(glm::vec3(color) * 0.8f, color.a);
                const glm::vec2 inset = r.size * 0.03f;
                shown = engine::ui::Rect{r.min + inset, r.size - 2.0f * inset};
            }
            // An image in a runner's colour (the fuel fill, the level circle) carries that
            // colour's pattern while patterns are shown, like the walls.
            const int pattern = static_cast<int>(look.PatternOf(item.color));
            const float cell = std::max(8.0f, shorter * 0.4f);
            ui.PatternedRect(shown.min.x, shown.min.y, shown.size.x, shown.size.y, item.fillAmount, color, item.cornerRadius, pattern, cell);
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
    char counts[96];
    char times[96];
    std::snprintf(counts, sizeof counts, "%.0f fps  %d draws  %zu inst", fps, last.drawCalls, last.instances);
    std::snprintf(times, sizeof times, "%.1f ms sim  %.1f ms draw  %dx%d", simMs, renderMs, last.sceneWidth, last.sceneHeight);
    char line[200];
    std::snprintf(line, sizeof line, "%s  %s", counts, times);
    float size = static_cast<float>(height) * 0.022f;
    const float room = static_cast<float>(width) - size;  // half a line's height clear at each end
    const Font& font = ui.font();
    // One line where it fits; a narrow window (a phone's) gets two, made smaller only if
    // even the longer of them would not fit.
    const bool oneLine = font.Measure(line, size) <= room;
    if (!oneLine) {
        const float widest = std::max(font.Measure(counts, size), font.Measure(times, size));
        if (widest > room) size *= room / widest;
    }
    const float rowStep = size * 1.2f;
    const float band = size * 1.8f + (oneLine ? 0.0f : rowStep);
    const float top = static_cast<float>(height);
    ui.Rect(0.0f, top - band, static_cast<float>(width), band, {0.0f, 0.0f, 0.0f, 0.45f});
    const glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    if (oneLine) {
        ui.Text(line, size * 0.5f, top - size * 0.9f, size, white, Align::Left, false);
    } else {
        ui.Text(counts, size * 0.5f, top - size * 0.9f, size, white, Align::Left, false);
        ui.Text(times, size * 0.5f, top - size * 0.9f - rowStep, size, white, Align::Left, false);
    }
}

}  // namespace backends::gl
