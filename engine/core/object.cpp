#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/core/block_pool.h"
#include "engine/core/object.h"

namespace engine {

static_assert(sizeof(GameObject) <= 208, "an object per tile: ten thousand in the longest level");
static_assert(sizeof(Component) <= 32, "a level has some fifty thousand components");
namespace {
struct Plain : Component {};
struct Starts : Component {
    void OnStarted() override {}
};
class Hears : public Component {
    void OnDeactivated() override {}
};
struct Follows : Starts {
    void OnAfterFrame() override {}
};
struct Touches : Component {
    void OnTriggerEnter(Collider&) override {}
};
struct Stays : Touches {
    void OnTriggerStay(Collider&) override {}
};
static_assert(Component::HooksOf<Plain>() == 0, "a class that overrides nothing is told nothing");
static_assert(Component::HooksOf<Starts>() == Component::kHookStarted);
static_assert(Component::HooksOf<Hears>() == Component::kHookActivation, "a private override is still seen");
static_assert(Component::HooksOf<Follows>() == (Component::kHookStarted | Component::kHookAfterFrame), "a base's override is inherited");
static_assert(Component::HooksOf<Touches>() == Component::kHookTriggerEnter);
static_assert(Component::HooksOf<Stays>() == (Component::kHookTriggerEnter | Component::kHookTriggerStay));
}  // namespace

// ---------------------------------------------------------------- Transform

Handle Transform::handle() const { return owner_->handle(); }

glm::mat4 Transform::localMatrix() const {
    // T * R * S written out: the rotation's columns scaled, the position as the last column.
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(r[0] * localScale_.x, 0.0f);
    m[1] = glm::vec4(r[1] * localScale_.y, 0.0f);
    m[2] = glm::vec4(r[2] * localScale_.z, 0.0f);
    m[3] = glm::vec4(localPosition_, 1.0f);
    return m;
}

namespace {
// The last world matrices made, each kept with the version of every transform on its chain
// at the time: a frame asks for the same few (the tunnel's, the level's, the camera's) many
// times over, each a product along its whole chain, while only the runner and the camera
// move. Any change of a transform's local values or parent grows its version, so a chain
// whose versions all match still holds. Keyed by the object's handle, never reused.
constexpr uint32_t kMemoDepth = 8;  // deeper chains are multiplied out every time
struct WorldMatrixMemo {
    Handle object{};
    uint32_t depth = 0;
    uint32_t versions[kMemoDepth] = {};
    glm::mat4 m{1.0f};
    glm::mat4 inverse{1.0f};  // of m, made the first time it is asked for
    bool hasInverse = false;
};
constexpr uint32_t kWorldMatrixMemo = 128;  // power of two, direct-mapped by handle index
WorldMatrixMemo g_worldMatrices[kWorldMatrixMemo];
}  // namespace

glm::mat4 Transform::localToWorld() const {
    // A root is kept too: its children's world positions (the pivot's, the rig's) are a
    // product by its matrix, and making that costs more than comparing its version.
    const Handle self = owner_->handle();
    WorldMatrixMemo& memo = g_worldMatrices[self.index & (kWorldMatrixMemo - 1)];
    if (memo.object == self && memo.object != Handle{}) {
        uint32_t d = 0;
        const Transform* t = this;
        while (t && d < memo.depth && t->version_ == memo.versions[d]) {
            t = t->parent_;
            ++d;
        }
        if (!t && d == memo.depth) return memo.m;
    }
    glm::mat4 m = localMatrix();
    uint32_t depth = 1;
    for (const Transform* p = parent_; p; p = p->parent_, ++depth) m = p->localMatrix() * m;
    if (depth > kMemoDepth) {
        if (memo.object == self) memo.object = Handle{};  // it no longer holds: not kept at all
        return m;
    }
    memo.object = self;
    memo.depth = depth;
    memo.hasInverse = false;
    uint32_t d = 0;
    for (const Transform* t = this; t; t = t->parent_) memo.versions[d++] = t->version_;
    memo.m = m;
    return m;
}

glm::mat4 Transform::worldToLocal() const {
    const glm::mat4 m = localToWorld();
    // Kept beside the world matrix it inverts (a mover under a still parent sets its world
    // position every frame through it): localToWorld has just made sure that one holds.
    WorldMatrixMemo& memo = g_worldMatrices[owner_->handle().index & (kWorldMatrixMemo - 1)];
    if (memo.object != owner_->handle() || memo.object == Handle{}) return glm::inverse(m);
    if (!memo.hasInverse) {
        memo.inverse = glm::inverse(m);
        memo.hasInverse = true;
    }
    return memo.inverse;
}

glm::vec3 Transform::PositionUnderParent() const {
    return glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

glm::quat Transform::RotationUnderParent() const {
    glm::quat q = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
    return q;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::SetPosition(glm::vec3 world) {
    Touch();
    if (!parent_) {
        localPosition_ = world;
        return;
    }
    localPosition_ = glm::vec3(parent_->worldToLocal() * glm::vec4(world, 1.0f));
}

void Transform::SetRotation(glm::quat world) {
    Touch();
    if (!parent_) {
        localRotation_ = glm::normalize(world);
        return;
    }
    localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * world);
}

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
glm::vec3 EulerOf(glm::quat q) {
    // rotation = Ry(y) * Rx(x) * Rz(z)
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4_cast(q), y, x, z);
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}
}  // namespace

glm::vec3 Transform::eulerAngles() const { return EulerOf(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return EulerOf(localRotation_); }

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}
glm::vec3 Transform::InverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(rotation()) * world;
}

Transform* Transform::FindChild(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_->name() == name) return c;
    }
    return nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

// ---------------------------------------------------------------- Component

// ---------------------------------------------------------------- ComponentList

ComponentList::~ComponentList() {
    for (uint32_t i = 0; i < size_; ++i) data_[i].reset();
    if (data_ != inline_.items) FreeBlock();
}

void ComponentList::FreeBlock() noexcept {
    if (data_ == inline_.items) return;
    std::destroy_n(data_, capacity_);
    pool::Free(data_, capacity_ * sizeof(value_type));
}

void ComponentList::Grow() {
    const uint32_t grown = capacity_ * 2;
    auto* moved = static_cast<value_type*>(pool::Allocate(grown * sizeof(value_type)));
    std::uninitialized_value_construct_n(moved, grown);
    for (uint32_t i = 0; i < size_; ++i) moved[i] = std::move(data_[i]);
    FreeBlock();
    data_ = moved;
    capacity_ = grown;
}

void ComponentList::RemoveDestroyed() {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < size_; ++i) {
        if (data_[i]->destroyed()) continue;
        if (kept != i) data_[kept] = std::move(data_[i]);
        ++kept;
    }
    for (uint32_t i = kept; i < size_; ++i) data_[i].reset();
    size_ = kept;
}

// ---------------------------------------------------------------- GameObject

namespace {

// Never destroyed: objects may still ask for their tag while statics are torn down.
std::vector<const std::string*>& Tags() {
    static auto* tags = new std::vector<const std::string*>{new std::string("Untagged")};
    return *tags;
}

// Tags are a few letters: compared in place, without a call into the library.
bool SameText(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

const std::string* InternTag(std::string_view tag) {
    // A level tags ten thousand tiles alike one after another: the last one found is asked first.
    static const std::string* last = Tags().front();
    if (SameText(*last, tag)) return last;
    std::vector<const std::string*>& tags = Tags();
    for (const std::string* t : tags) {
        if (SameText(*t, tag)) return last = t;
    }
    tags.push_back(new std::string(tag));
    return last = tags.back();
}

}  // namespace

GameObject::GameObject(Engine& engine, std::string_view name)
    : engine_(&engine), name_(name), tag_(Tags().front()) {
    handle_ = handles::Acquire();
    transform_.owner_ = this;
}

GameObject::GameObject(Engine& engine, std::string&& name)
    : engine_(&engine), name_(std::move(name)), tag_(Tags().front()) {
    handle_ = handles::Acquire();
    transform_.owner_ = this;
}

GameObject::~GameObject() {
    if (!destroyed_) handles::Release(handle_);
}

void GameObject::SetTag(std::string_view tag) {
    if (!SameText(*tag_, tag)) tag_ = InternTag(tag);
}

GameObject::Tag GameObject::Tag::Of(std::string_view tag) { return Tag(InternTag(tag)); }

void GameObject::KeepAcrossLoads() { transform_.root().owner_->keepAcrossLoads_ = true; }

bool GameObject::keptAcrossLoads() const {
    const Transform* t = &transform_;
    while (t->parent()) t = t->parent();
    return t->owner_->keepAcrossLoads_;
}

}  // namespace engine
