// engine/physics — colliders, trigger notifications, ray casts and the character mover.
//
// COLLIDERS
// BoxCollider, SphereCollider and CapsuleCollider are components. Their centre and size are
// in the object's local frame and follow the object's world transform (position, rotation,
// scale) through any depth of hierarchy, so a collider under a turning parent turns with it.
// Scale: box sizes scale per axis; a sphere's radius by the largest axis scale; a capsule
// (along local y) has its radius scaled by the larger of the x and z scales and its height
// by the y scale. Shear (a non-uniform scale above a rotated child) is ignored.
// A collider takes part while it is enabled (Component::SetEnabled) and its object is active
// in the hierarchy. Solid colliders block character movers and are hit by ray casts;
// triggers (SetTrigger(true)) only report overlaps. The object's layer
// (GameObject::layer(), 0..31) is what a layer mask (bit i = layer i) selects; it is read
// when a query runs, so SetLayer needs no further call.
//
// MOVING BODIES AND TRIGGER NOTIFICATIONS
// A moving body is a CharacterMover, or an object marked with KinematicBody: the colliders
// on that object and below it belong to the body. Everything else is static (it may still
// be moved, turned, re-parented, switched on and off: physics notices by itself).
// Once per frame step, after the start phase and before the per-frame steps, every pair of
// overlapping colliders of which at least one is a trigger and at least one belongs to a
// moving body is reported to every active component on both objects:
//   OnTriggerEnter(other)  on the first step of the overlap;
//   OnTriggerStay(other)   on each following step while it lasts (not on the first one).
// Static–static pairs are never tested; colliders of one body never report each other.
// A collider that stops taking part (disabled, deactivated, destroyed) ends its overlaps:
// if it comes back while still overlapping, Enter is reported again. A handler may destroy
// or deactivate any object, this one included; the pairs it ends are skipped.
//
// RAY CASTS
// PhysicsOf(engine).Raycast(origin, direction, length, layerMask, hit) finds the nearest
// solid collider on a layer of the mask within length. A ray that starts inside a collider
// does not hit that collider. Where two are hit at the same distance, the answer is the
// same one every time for the same colliders. A short ray (about a cell long) between two
// changes of the level costs a lookup of what it may meet and the exact tests of those.
// A run of rays with one direction, length and mask (a look along the floor, station by
// station) is cheaper still through a RayProbe (PhysicsWorld::Probe): see there.
//
// CHARACTER MOVER
// CharacterMover is a capsule collider (always upright in the world, whatever its object's
// rotation) with Move(delta): collide-and-slide against solid colliders, ending at least
// skinWidth() clear of them. A move first resolves an existing overlap (of less than the
// radius), then advances in sub-steps of at most half the radius, so it never passes
// through a solid, however thin (a plate of zero thickness holds) and however long the
// frame. isGrounded() tells whether the last move met a surface under the capsule (a
// contact normal within slopeLimit() degrees of world up); a move with no downward part
// along a floor does not touch it and leaves isGrounded() false. Move on a disabled or
// inactive mover does nothing.
//
// FRAMES (cost)
// PhysicsFrame marks an object (such as the root of a level that turns as a whole) whose
// colliders below it are indexed in its own local frame: moving or turning that object
// costs nothing per collider. Without it every pose is kept in world space, which is just
// as correct. Work per step grows with what moved relative to its frame and with the
// colliders near the moving bodies, not with the number of colliders; a frame step
// allocates nothing once the level is built (colliders that first take part later, such
// as pieces switched on as the runner nears them, may still grow the index). Queries bring
// the index up to date first, and that costs nothing when no transform changed and no
// collider joined or left since the last one: many ray casts between two moves are cheap. Colliders that start taking part are placed
// together by the next step or query (a level built in one frame is indexed in one pass,
// its grid sized once); those that stop leave every query at once and are let go together,
// so a scene unload drops the whole index in one go.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/core.h"

namespace engine {

namespace physics_detail {
class World;
struct RayRun;
}

class Collider : public Component {
public:
    enum class Shape : uint8_t { Box, Sphere, Capsule };

    Shape shape() const { return shape_; }
    bool isTrigger() const { return trigger_; }
    void SetTrigger(bool trigger);
    // In the object's local frame.
    glm::vec3 centre() const { return centre_; }
    void SetCentre(glm::vec3 centre);

protected:
    explicit Collider(Shape shape) : shape_(shape) { SkipFrameSteps(); }
    void OnActivated() final;
    void OnDeactivated() final;
    void ShapeChanged();

    glm::vec3 size_{1.0f};  // box
    float radius_ = 0.5f;   // sphere, capsule
    float height_ = 2.0f;   // capsule, end to end

private:
    friend class physics_detail::World;
    // A byte each, packed with the flags: a box collider then takes the pool's 80-byte
    // class (ten thousand in the longest level).
    Shape shape_;
    bool trigger_ = false;
    bool mover_ = false;
    glm::vec3 centre_{0.0f};
    uint32_t proxy_ = 0xFFFFFFFFu;
    physics_detail::World* world_ = nullptr;
    friend class CharacterMover;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    explicit BoxCollider(glm::vec3 size, glm::vec3 centre = glm::vec3(0.0f), bool trigger = false);
    glm::vec3 size() const { return size_; }
    void SetSize(glm::vec3 size);
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    explicit SphereCollider(float radius, glm::vec3 centre = glm::vec3(0.0f), bool trigger = false);
    float radius() const { return radius_; }
    void SetRadius(float radius);
};

// Along the object's local y; height is end to end (at least twice the radius in effect).
class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    CapsuleCollider(float radius, float height, glm::vec3 centre = glm::vec3(0.0f), bool trigger = false);
    float radius() const { return radius_; }
    float height() const { return height_; }
    void SetRadius(float radius);
    void SetHeight(float height);
};

class CharacterMover final : public Collider {
public:
    CharacterMover();
    CharacterMover(float radius, float height, glm::vec3 centre = glm::vec3(0.0f));

    float radius() const { return radius_; }
    float height() const { return height_; }
    void SetRadius(float radius);
    void SetHeight(float height);
    float skinWidth() const { return skinWidth_; }
    void SetSkinWidth(float skin) { skinWidth_ = skin < 0.0f ? 0.0f : skin; }
    float slopeLimit() const { return slopeLimit_; }  // degrees
    void SetSlopeLimit(float degrees);
    // The layers it collides with (all by default).
    uint32_t collisionMask() const { return collisionMask_; }
    void SetCollisionMask(uint32_t mask) { collisionMask_ = mask; }

    void Move(glm::vec3 delta);
    bool isGrounded() const { return grounded_; }
    // The last move's actual displacement over the frame's (scaled) time.
    glm::vec3 velocity() const { return velocity_; }

private:
    float skinWidth_ = 0.02f;
    float slopeLimit_ = 45.0f;
    float groundMinY_ = 0.70710677f;
    uint32_t collisionMask_ = 0xFFFFFFFFu;
    bool grounded_ = false;
    glm::vec3 velocity_{0.0f};
};

// Marks its object as a moving body: its colliders and those below it are tested against
// the static colliders every step.
class KinematicBody final : public Component {
public:
    KinematicBody() { SkipFrameSteps(); }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    physics_detail::World* world_ = nullptr;
};

// Marks an object whose descendants' colliders are indexed in its local frame (see FRAMES).
class PhysicsFrame final : public Component {
public:
    PhysicsFrame() { SkipFrameSteps(); }

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    physics_detail::World* world_ = nullptr;
};

struct RaycastHit {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // the surface's outward normal
    Collider* collider = nullptr;  // valid until the collider is destroyed; keep a Ref<Collider> beyond the frame
};

// Ray casts from many origins with one direction, length and layer mask, asked for by
// PhysicsWorld::Probe. What every such cast would work out again (the checks of direction
// and length, which frames can hold anything on the mask, the direction carried into each,
// what the last few casts looked up) is worked out once and kept. Each cast answers exactly
// as Raycast(origin, direction, length, layerMask, hit) does at that moment, bit for bit:
// whatever changes between two casts (a move, a collider in, out, resized or switched, a
// layer, a frame) is noticed by the next one, which then works the run out afresh. Keep one
// as long as you like (within its engine's life); a default one hits nothing.
class RayProbe {
public:
    RayProbe();
    ~RayProbe();
    RayProbe(RayProbe&&) noexcept;
    RayProbe& operator=(RayProbe&&) noexcept;

    bool Cast(glm::vec3 origin, RaycastHit& hit);
    // Whether Cast would hit anything: it may stop at the first collider it meets.
    bool Hits(glm::vec3 origin);
    // Whether Cast would hit, and the collider it would report, without the rest of the hit
    // (which may then not be worked out at all).
    bool Meets(glm::vec3 origin, Collider*& collider);
    // Meets for a row of origins (xy, z[k]) that differ only in z, as a run along the floor
    // makes them, each answered as Meets answers it alone, in order, up to the first that
    // meets nothing: returns how many met (met[k] for those). A row that falls in one
    // region of the probe's (see engine/physics) costs a compare a cast.
    int MeetsAlong(glm::vec2 xy, const float* z, int count, Collider** met);
    // Hits for a row of origins, in order, up to the first that hits nothing: how many hit.
    int HitsAlong(const glm::vec3* origins, int count);

private:
    friend class PhysicsWorld;
    std::unique_ptr<physics_detail::RayRun> run_;
};

// The physics service of an engine (Engine::Service<PhysicsWorld>(), or PhysicsOf).
class PhysicsWorld final : public EngineService {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;

    // direction need not be unit length; a zero direction or a length <= 0 hits nothing.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float length, uint32_t layerMask, RaycastHit& hit);
    // A run of Raycasts with these three (see RayProbe). Allocates: make it once, cast often.
    RayProbe Probe(glm::vec3 direction, float length, uint32_t layerMask);

    // The step: trigger enter and stay. The engine runs it once per frame step.
    void BeforeFrame() override;
    // Lets go of the old scene's colliders before the next one is built, so that it reuses their room.
    void AfterSceneUnload() override;

    std::size_t colliderCount() const;  // colliders taking part

    // Makes room now for every collider under root that does not take part yet (on an
    // inactive object, say) to take part later, all at once: a level whose pieces are
    // switched on while it is played then allocates nothing for them. Walks root's objects
    // once and grows each list at most once; call it when the level is built.
    void MakeRoomFor(const GameObject& root);
    // On by default: ray casts keep, from one query to the next, what a short ray meets in
    // each range of cells and the world shapes of turned colliders, until any of it changes.
    // Off, every ray walks the grid afresh; the answers are the same, bit for bit (tests
    // compare the two).
    void SetQueryCaches(bool on);

private:
    friend class Collider;
    friend class KinematicBody;
    friend class PhysicsFrame;
    physics_detail::World& world() { return *world_; }
    std::unique_ptr<physics_detail::World> world_;
};

PhysicsWorld& PhysicsOf(Engine& engine);

}  // namespace engine
