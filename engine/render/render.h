// engine/render — what the game tells the renderer: settings (render scale, fog; they
// live in engine/core/settings.h and come with this header), materials, renderers on
// scene objects, the camera, and particle effects. A renderer backend (window, browser)
// draws from these; headless runs keep them as data.
//
// RENDERERS
// A Renderer has material slots (materials()[i]) and, per slot, an optional set of
// property overrides by property name (a MaterialPropertyBlock: colours, floats). An
// override never changes the shared material: it applies to that renderer's slot only,
// and a backend reads material first, then the override. MeshRenderer draws one built-in
// shape with slot 0.
//
// TINTS
// The engine knows no property names of the game's materials. The game names its tint
// property in RenderSettings::tintColorProperty: an override of that colour replaces the
// material's colour (alpha kept), shown in its tone from RenderSettings::tintTones, and
// marks the renderer as tinted (drawn with a rim light). Left empty, nothing is tinted.
// Besides it the draw list reads "_Color" (a plain colour override) and "Emission".
//
// PATTERNS
// While RenderSettings::showPatterns is on, a renderer is drawn with its material's
// pattern, or, when tinted, with the pattern of its tint's tone (RenderSettings::TintTone).
//
// CAMERA
// Camera is a component; the backend draws from the first active one it finds (the game
// has one). Field of view is vertical, in degrees.
//
// SHAPES
// Every built-in shape fits the unit box centred on the origin before `size` scales it:
// Box and Sphere fill it; Plane is an upright two-sided quad in x-y (a pad across the
// path); Cylinder, Capsule and Cone stand along y (the cone's tip at +y); Torus lies in
// x-y around z, its tube as deep as the box (z) and a tenth of its width thick.
//
// PARTICLES
// ParticleEmitter simulates its particles in its own frame step (fixed storage, nothing
// allocated once it is made) so tests can read liveCount(); a backend draws them. A
// looping emitter keeps emitting until SetLooping(false): then no new particles are born
// and the effect dies out as the live ones expire. An emitter plays when it starts and
// again each time it is switched back on.

// Backends draw through engine/render/draw.h (the frame's draw list, capture).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/core/settings.h"  // the render settings, with fog and audio, for callers that came here for them

namespace engine {

// A surface look. Materials are shared and never change once made.
struct Material {
    std::string name;
    glm::vec4 color{1.0f};
    float emission = 0.0f;
    SurfacePattern pattern = SurfacePattern::None;  // drawn while RenderSettings::showPatterns
};
using MaterialRef = std::shared_ptr<const Material>;
MaterialRef MakeMaterial(std::string name, glm::vec4 color, float emission = 0.0f);
MaterialRef MakePatternedMaterial(std::string name, glm::vec4 color, SurfacePattern pattern, float emission = 0.0f);

// Per-slot overrides of material properties, by property name.
class MaterialPropertyBlock {
public:
    void SetColor(std::string_view name, glm::vec4 value);
    void SetFloat(std::string_view name, float value);
    bool GetColor(std::string_view name, glm::vec4& out) const;
    bool GetFloat(std::string_view name, float& out) const;
    bool empty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }
    friend bool operator==(const MaterialPropertyBlock&, const MaterialPropertyBlock&) = default;

private:
    struct Entry {
        std::string name;
        bool isColor = true;
        glm::vec4 value{0.0f};
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    Entry* Find(std::string_view name);
    const Entry* Find(std::string_view name) const;
    std::vector<Entry> entries_;
};

// The kinds (Component::kind()) render marks its components with, so the registry of a
// drawing backend knows them as they activate without a type test per component.
inline constexpr uint8_t kKindMeshRenderer = 1;
inline constexpr uint8_t kKindCamera = 2;
inline constexpr uint8_t kKindParticleEmitter = 3;

// Where the render registry keeps a component in its lists (none: not listed).
inline constexpr uint32_t kNotListed = 0xFFFFFFFFu;

// Anything drawn with materials. Slots and overrides are data for the backend. Slot 0
// and an absent override cost no heap block: a level has ten thousand tile renderers.
class Renderer : public Component {
public:
    Renderer() { SkipFrameSteps(); }

    std::size_t materialCount() const { return count_; }
    // The material of a slot (slot 0 is the one a single-material renderer draws with);
    // an empty reference beyond the count.
    const MaterialRef& material(std::size_t slot = 0) const;
    // Sets a slot, adding slots up to it as needed.
    void SetMaterial(MaterialRef m, std::size_t slot = 0);
    void SetMaterials(const std::vector<MaterialRef>& m);
    void GetMaterials(std::vector<MaterialRef>& out) const;

    // The override the renderer has for a slot (empty if none); slots beyond the count are ignored.
    void GetPropertyBlock(MaterialPropertyBlock& out, std::size_t slot) const;
    void SetPropertyBlock(const MaterialPropertyBlock& block, std::size_t slot);
    // The slot's override, or null when it has none.
    const MaterialPropertyBlock* propertyBlock(std::size_t slot) const;

private:
    friend class RenderRegistry;
    // What few renderers have (a second slot, an override), in one block of its own.
    struct Extra {
        std::vector<MaterialRef> rest;              // slots 1..count-1
        std::vector<MaterialPropertyBlock> blocks;  // by slot; may be shorter than the count
    };
    Extra& extra();
    uint32_t count_ = 0;
    uint32_t listed_ = kNotListed;  // its place in the render registry's list
    MaterialRef first_;
    std::unique_ptr<Extra> extra_;
};

// The built-in shapes, each centred on its object's origin, unit sized, scaled by `size`.
enum class MeshShape { Box, Plane, Sphere, Cylinder, Torus, Capsule, Cone };

// Draws one shape with material slot 0, in its object's frame.
class MeshRenderer : public Renderer {
public:
    MeshRenderer() { SetKind(kKindMeshRenderer); }
    MeshShape shape = MeshShape::Box;
    glm::vec3 offset{0.0f};
    glm::vec3 size{1.0f};
    // A box's drawn border: 0 along its edges only; otherwise also every this many units
    // across its local x and z, so one box can read as a grid of tiles.
    float tilePitch = 0.0f;
    // Where that grid's first line lies from the box's low corner, across x and along z:
    // boxes that start off the grid (a narrow bridge, a floor after a gap) still share
    // one grid with their neighbours.
    glm::vec2 tileShift{0.0f};
    // A near-black edge where the surface turns away from the camera, so a character's
    // silhouette reads against anything behind it, a wall of its own colour included.
    bool outline = false;
    // Drawn with a quarter of the fog: a dark void stays dark far down the tunnel.
    bool ignoresFog = false;
};

class RenderTexture;

class Camera : public Component {
public:
    Camera() {
        SkipFrameSteps();
        SetKind(kKindCamera);
    }
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    // Null: the camera draws to the screen. Otherwise Render() draws into this target.
    RenderTexture* targetTexture = nullptr;
    // Renders this camera once into targetTexture, now. False without a target or a device.
    bool Render();
    // The camera's view and projection for a picture of this aspect (width / height).
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;

private:
    friend class RenderRegistry;
    bool listed_ = false;  // among the render registry's cameras
};

// An off-screen picture a camera renders into, read back as 8-bit RGBA.
class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits = 24) : width_(width), height_(height), depthBits_(depthBits) {}
    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    // Rows from the top row down, 4 bytes a pixel; empty until a camera rendered into it.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& mutablePixels() { return pixels_; }

private:
    int width_;
    int height_;
    int depthBits_;
    std::vector<uint8_t> pixels_;
};

// One particle effect. Particles live in world space once born, or, with localSpace, in
// the emitter's object's own frame: they then move, turn and are carried with it.
class ParticleEmitter : public Component {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 0.2f;
        glm::vec4 color{1.0f};
    };
    struct Settings {
        int maxParticles = 64;
        float rate = 0.0f;          // particles per second while emitting
        int burst = 0;              // particles born at once when the emitter starts
        float duration = 1.0f;      // seconds of emission per cycle (a looping emitter repeats)
        float lifetime = 1.0f;      // seconds
        float lifetimeSpread = 0.0f;
        float speed = 1.0f;         // start speed, along a random direction in the cone
        float speedSpread = 0.0f;
        float coneDegrees = 180.0f; // half angle around the object's local +y; 180 is a sphere
        float size = 0.2f;
        float endSize = 0.0f;       // size at the end of life (scaled by the start size)
        glm::vec3 gravity{0.0f};    // world units per second squared
        float drag = 0.0f;          // fraction of speed lost per second
        PoolVector<glm::vec4> colors{glm::vec4(1.0f)};  // one is picked per particle
        bool localSpace = false;    // particles kept in the object's frame (see above)
    };

    ParticleEmitter() { SetKind(kKindParticleEmitter); }
    Settings settings;
    bool looping() const { return looping_; }
    void SetLooping(bool loop) { looping_ = loop; }
    void Play();   // (re)starts emission from the start of a cycle
    // Play, throwing `count` particles at once instead of settings.burst: one emitter made
    // with nothing to throw serves bursts of any size, from storage set aside by Prepare.
    void PlayBurst(int count);
    // Makes the particles' storage for settings.maxParticles now: an effect made with a
    // level and kept switched off then takes nothing from the allocator when first shown.
    void Prepare();
    void Stop();   // stops emitting; live particles run out
    bool emitting() const { return emitting_; }
    std::size_t liveCount() const {
        Settle();
        return live_;
    }
    // Live particles are the first liveCount() entries, in world space or, with
    // settings.localSpace, in the object's frame (WorldPosition gives either in the world).
    const PoolVector<Particle>& particles() const {
        Settle();
        return particles_;
    }
    glm::vec3 WorldPosition(const Particle& p) const;
    // Advances by dt (the frame step calls it with the frame time).
    void Simulate(float dt);

protected:
    void OnActivated() override;
    void OnStarted() override;
    void OnFrame() override;

private:
    friend class RenderRegistry;
    // What a frame of dying out reads: kept from its first frame so that frames counted
    // but not yet run (see OnFrame) run with what they would have run with.
    struct Drift {
        float dt = 0.0f;
        glm::vec3 gravity{0.0f};
        float drag = 0.0f;
        float size = 0.0f;
        float endSize = 0.0f;
        friend bool operator==(const Drift&, const Drift&) = default;
    };
    void Emit(int count);
    float Random01();
    void Age(const Drift& d);  // one frame of the live particles: age, expire, move, size
    // The same frame with the moves left owed (see moves_): what expires is known from the
    // ages alone, and only a reader needs the positions.
    void AgeOnly(const Drift& d);
    void RunOwedMoves();
    // Runs the frames counted but not yet run, so whoever reads sees the particles as if
    // every frame had been run as it came.
    void Settle() const {
        if (owed_ > 0 || movesOwed_) const_cast<ParticleEmitter*>(this)->RunOwed();
    }
    void RunOwed();
    uint32_t FramesToEmpty(float dt, bool& allExpire) const;
    void SleepIfDone();
    PoolVector<Particle> particles_;  // in the block pool: an effect made mid-run allocates nothing
    std::size_t live_ = 0;
    bool looping_ = false;
    bool emitting_ = false;
    bool playOnStart_ = true;
    float cycleTime_ = 0.0f;
    float emitDebt_ = 0.0f;
    uint32_t rng_ = 0x9E3779B9u;
    uint32_t listed_ = kNotListed;  // its place in the render registry's list
    Drift owedDrift_;
    uint32_t owed_ = 0;        // frames of dying out counted but not yet run
    uint32_t toEmpty_ = 0;     // frames of owedDrift_ after which nothing is left alive...
    bool emptiesAtEnd_ = false;  // ...or, when false, after which the frames owed are run
    // While emitting, each live particle's moves of movesDrift_ not yet made (beside
    // particles_, entry for entry): a headless round never looks at the rocket's flame.
    PoolVector<uint32_t> moves_;
    Drift movesDrift_;
    bool movesOwed_ = false;
};

}  // namespace engine
