// The developer's stats line (F3) as the window draws it: every glyph inside the window,
// on a desktop window and on a phone-sized one alike.
#include <gtest/gtest.h>

#if PRISM_HAVE_GL_DRAWING
#include <string>

#include "backends/gl/GlRenderer.h"
#include "backends/gl/InterfaceDrawer.h"
#include "backends/gl/UiBatch.h"

namespace {

TEST(StatsLine, StaysInsideTheWindowAtEveryWidth) {
    backends::gl::Font font;
    std::string error;
    ASSERT_TRUE(font.Load(std::string(PRISM_ASSETS_DIR) + "/fonts/Comfortaa-Bold.ttf", error)) << error;
    // Wide figures: the longest line a busy frame gives.
    backends::gl::FrameStats stats;
    stats.drawCalls = 123;
    stats.instances = 45678;
    stats.sceneWidth = 1080;
    stats.sceneHeight = 1920;
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{1280, 720}, Size{540, 960}, Size{390, 844}, Size{270, 480}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        backends::gl::UiBatch ui(font);
        backends::gl::DrawStatsLine(ui, s.width, s.height, 144.0f, stats, 12.3, 45.6);
        ASSERT_FALSE(ui.vertices().empty());
        float right = 0.0f, low = static_cast<float>(s.height);
        for (const backends::gl::UiVertex& v : ui.vertices()) {
            right = std::max(right, v.position.x);
            low = std::min(low, v.position.y);
        }
        EXPECT_LE(right, static_cast<float>(s.width));
        EXPECT_GT(low, static_cast<float>(s.height) * 0.85f);  // a band at the top, not over the game
    }
}

}  // namespace
#endif
