/*
 * Reports changes in colliders and marker components to the physics world, and wraps that world as
 * the engine's physics service. Activation hands a component to the world and deactivation takes
 * it back out. Setters store the new value first and then call ShapeChanged. PhysicsWorld mostly
 * forwards to the world it owns; Probe also prepares a ray for repeated use.
 */
#include "engine/physics/physics.h"
#include "engine/physics/world.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace engine {

static_assert(sizeof(BoxCollider) <= 80, "a collider per tile and plate: ten thousand in the longest level");

// ---------------------------------------------------------------- Collider

void Collider::OnActivated() { PhysicsOf(engine()).world().Register(*this); }

void Collider::OnDeactivated() {
    if (world_) world_->Unregister(*this, true);
}

void Collider::ShapeChanged() {
    // With a null world_ this does nothing, so the setters also work on a collider that belongs to
    // no world.
    if (world_) world_->ShapeChanged(*this);
}

void Collider::SetTrigger(bool trigger) {
    // An unchanged flag is not reported; the other setters here report every call.
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    ShapeChanged();
}

void Collider::SetCentre(glm::vec3 centre) {
    centre_ = centre;
    ShapeChanged();
}

// The size is stored before the setters run, so any change they report already sees it.
BoxCollider::BoxCollider(glm::vec3 size, glm::vec3 centre, bool trigger) : Collider(Shape::Box) {
    size_ = size;
    SetCentre(centre);
    SetTrigger(trigger);
}

void BoxCollider::SetSize(glm::vec3 size) {
    size_ = size;
    ShapeChanged();
}

SphereCollider::SphereCollider(float radius, glm::vec3 centre, bool trigger) : Collider(Shape::Sphere) {
    radius_ = radius;
    SetCentre(centre);
    SetTrigger(trigger);
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

CapsuleCollider::CapsuleCollider(float radius, float height, glm::vec3 centre, bool trigger) : Collider(Shape::Capsule) {
    radius_ = radius;
    height_ = height;
    SetCentre(centre);
    SetTrigger(trigger);
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

// ---------------------------------------------------------------- markers

void KinematicBody::OnActivated() {
    // Kept so that deactivation reports to the same world without another service lookup.
    world_ = &PhysicsOf(engine()).world();
    world_->BodyChanged(*this, true);
}

void KinematicBody::OnDeactivated() {
    if (world_) world_->BodyChanged(*this, false);
}

void PhysicsFrame::OnActivated() {
    world_ = &PhysicsOf(engine()).world();
    world_->FrameChanged(*this, true);
}

void PhysicsFrame::OnDeactivated() {
    if (world_) world_->FrameChanged(*this, false);
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine& engine) : world_(std::make_unique<physics_detail::World>(engine)) {}
// Defaulted here, where world.h makes World a complete type, which the unique_ptr needs to delete
// it.
PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float length, uint32_t layerMask, RaycastHit& hit) {
    return world_->Raycast(origin, direction, length, layerMask, hit);
}

RayProbe PhysicsWorld::Probe(glm::vec3 direction, float length, uint32_t layerMask) {
    RayProbe probe;
    probe.run_ = std::make_unique<physics_detail::RayRun>();
    physics_detail::RayRun& r = *probe.run_;
    // The run refers to the world without owning it, so a probe must not be used after this
    // PhysicsWorld is gone.
    r.world = world_.get();
    r.direction = direction;
    r.length = length;
    r.mask = layerMask;
    // Raycast's own checks and unit direction, the very same way.
    const float dirLen2 = glm::dot(direction, direction);
    const float dirLen = dirLen2 == 1.0f ? 1.0f : glm::length(direction);
    // A zero or NaN direction fails the first comparison and an infinite one the last; dir is then
    // left unset here. For a valid (0, 0, 2), dirLen is 2 and dir becomes (0, 0, 1).
    r.valid = dirLen > 0.0f && length > 0.0f && std::isfinite(dirLen);
    if (r.valid) r.dir = dirLen == 1.0f ? direction : direction / dirLen;
    return probe;
}

void PhysicsWorld::BeforeFrame() { world_->Step(); }

void PhysicsWorld::AfterSceneUnload() { world_->LetGo(); }

std::size_t PhysicsWorld::colliderCount() const { return world_->colliderCount(); }

void PhysicsWorld::MakeRoomFor(const GameObject& root) { world_->MakeRoomFor(root); }
void PhysicsWorld::SetQueryCaches(bool on) { world_->SetQueryCaches(on); }

PhysicsWorld& PhysicsOf(Engine& engine) { return engine.Service<PhysicsWorld>(); }

}  // namespace engine
