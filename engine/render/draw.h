// engine/render/draw.h — the backend's side of rendering: what a drawing backend reads
// each frame and what it offers the game back.
//
// THE FRAME'S DRAW LIST
// A backend creates the RenderRegistry service before the first frame; it keeps the
// active renderers, cameras and emitters as they are activated and deactivated, so a
// frame never walks the scene. BuildDrawList turns them into instances grouped by shape
// (one instanced draw per shape and pass), culled by the fog's end distance. Its vectors
// keep their capacity: once a level is built, a frame allocates nothing.
//
// CAPTURE
// A backend that draws registers a RenderDevice with the registry. Through it the game
// renders a camera into a RenderTexture and reads it back, or captures the screen; with
// no device (headless runs) both report failure.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace engine {

// ---------------------------------------------------------------- the frame's draw list

inline constexpr std::size_t kMeshShapeCount = 7;

// One drawn copy of a shape: its world matrix (size and offset folded in), its colour and
// x emission, y 1 for a box with a drawn border, z 1 for a rim light (tinted characters)
// plus 2 for an outline plus 4 for a quarter of the fog only, w the border's tile pitch across the box's x and z (0: its edges only).
struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 params{0.0f};
    // x the SurfacePattern drawn on it (0 none); y, z the tile grid's shift (MeshRenderer::tileShift); w unused.
    glm::vec4 pattern{0.0f};
};

struct ParticleInstance {
    glm::vec3 position{0.0f};
    float size = 0.0f;
    glm::vec4 color{1.0f};
};

struct DrawList {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    float aspect = 1.0f;
    bool hasCamera = false;
    std::array<std::vector<MeshInstance>, kMeshShapeCount> opaque;
    std::array<std::vector<MeshInstance>, kMeshShapeCount> transparent;  // colour alpha < 1
    std::vector<ParticleInstance> particles;
    std::size_t culled = 0;  // renderers left out (beyond the fog or behind the camera)
    void Clear();
};

class RenderRegistry;

// What a drawing backend offers the game: drawing a camera off-screen and capturing the
// screen as displayed. Pictures are 8-bit RGBA, rows from the top down.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // Screen size in pixels.
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    // Draws the scene as `camera` sees it into its targetTexture (allocating its pixels).
    virtual bool RenderCamera(Camera& camera) = 0;
    // The next presented frame is written as a PNG to path (at the end of that frame).
    virtual bool CaptureScreenshot(const std::string& path) = 0;
};

class RenderRegistry : public EngineService {
public:
    explicit RenderRegistry(Engine& engine) : engine_(engine) {}
    void OnComponentActivated(Component& c) override;
    void OnComponentDeactivated(Component& c) override;

    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<ParticleEmitter*>& emitters() const { return emitters_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // The camera the screen shows: the first active one, or null.
    Camera* mainCamera() const { return cameras_.empty() ? nullptr : cameras_.front(); }

    RenderDevice* device = nullptr;  // set by a drawing backend
    Engine& engine() const { return engine_; }

private:
    // Each listed component keeps its own place in its list (no map of ten thousand
    // tiles); a removal moves the last one into the gap.
    template <class T>
    static void Add(std::vector<T*>& list, T& item);
    template <class T>
    static void Remove(std::vector<T*>& list, T& item);
    Engine& engine_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<Camera*> cameras_;
};

// Fills `out` for `camera` (null: a default view down the tunnel) at this aspect.
void BuildDrawList(const RenderRegistry& registry, const Camera* camera, float aspect, DrawList& out);

// A shape's triangles: position, normal, and per vertex the shape-local position in the
// unit box (for borders). Counter-clockwise seen from outside.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
};
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};
MeshData BuildShapeMesh(MeshShape shape);

}  // namespace engine
