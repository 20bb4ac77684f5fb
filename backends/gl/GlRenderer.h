// The one place that turns the frame's draw list into GL calls: the sky, the scene at the
// render scale in an off-screen target scaled up to the window, particles, then the
// interface at full resolution on top. It also serves the game's off-screen camera
// renders and screen captures (engine::RenderDevice).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/gl/Gl.h"
#include "backends/gl/UiBatch.h"
#include "engine/render/draw.h"

namespace backends::gl {

struct FrameStats {
    int drawCalls = 0;
    std::size_t instances = 0;
    std::size_t culled = 0;
    std::size_t particles = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    double listMs = 0.0;  // building the draw list (CPU)
};

class GlRenderer : public engine::RenderDevice {
public:
    GlRenderer() : ui_(font_) {}
    ~GlRenderer() override;
    // Needs a current GL 3.3 core (or GLES 3) context. A missing font only loses the text.
    bool Init(const std::string& fontPath, std::string& error);
    // Draws one frame of the registry's scene into the default framebuffer of fbWidth x fbHeight.
    // Interface quads were added to ui() before the call.
    void DrawFrame(engine::RenderRegistry& registry, int fbWidth, int fbHeight);
    UiBatch& ui() { return ui_; }
    const FrameStats& stats() const { return stats_; }
    // Reads the default framebuffer's pixels (rows from the top down) after DrawFrame.
    bool ReadScreen(std::vector<uint8_t>& rgba, int& width, int& height);

    // engine::RenderDevice
    int screenWidth() const override { return width_; }
    int screenHeight() const override { return height_; }
    bool RenderCamera(engine::Camera& camera) override;
    bool CaptureScreenshot(const std::string& path) override;

private:
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    };
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    bool EnsureTarget(Target& t, int w, int h);
    void ReleaseTarget(Target& t);
    void DrawScene(const engine::DrawList& list, engine::Engine& engine, int w, int h);
    void DrawSky(const engine::DrawList& list, engine::Engine& engine);
    void DrawUi(int w, int h);
    void CountDraw() { ++stats_.drawCalls; }

    Font font_;
    UiBatch ui_;
    FrameStats stats_;
    int width_ = 0;
    int height_ = 0;
    bool ready_ = false;

    GLuint meshProgram_ = 0, skyProgram_ = 0, blitProgram_ = 0, particleProgram_ = 0, uiProgram_ = 0;
    std::array<Mesh, engine::kMeshShapeCount> meshes_{};
    GLuint instanceVbo_ = 0;
    GLuint emptyVao_ = 0;
    GLuint particleVao_ = 0, particleCornerVbo_ = 0, particleVbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, atlas_ = 0;
    Target sceneTarget_;
    engine::DrawList list_;
    std::vector<engine::MeshInstance> instanceScratch_;
    std::string pendingCapture_;
};

}  // namespace backends::gl
