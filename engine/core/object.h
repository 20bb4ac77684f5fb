// Scene objects, their transforms and their components.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/block_pool.h"
#include "engine/core/handle.h"
#include "engine/core/sequence.h"

namespace engine {

class Engine;
class GameObject;
class Collider;

// Position, rotation and scale of a scene object relative to its parent, and the
// hierarchy. World values are derived from the parent chain on demand.
class Transform {
public:
    GameObject& gameObject() const { return *owner_; }
    Handle handle() const;

    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(glm::vec3 p) {
        localPosition_ = p;
        Touch();
    }
    void SetLocalRotation(glm::quat q) {
        localRotation_ = glm::normalize(q);
        Touch();
    }
    void SetLocalScale(glm::vec3 s) {
        localScale_ = s;
        Touch();
    }
    // Grows with every change of this transform's local values or parent; caches that
    // hold poses relative to an ancestor compare it along the chain.
    uint32_t version() const { return version_; }
    // Grows with every change of this transform or of any transform below it (local values
    // or parent; a re-parent counts on both the old and the new chain). A cache of a whole
    // branch compares it to skip the branches where nothing changed.
    uint32_t subtreeVersion() const { return subtreeVersion_; }
    // Grows with every change of any transform at all: a cache of many poses compares it
    // to learn in one step that nothing has moved since it last looked.
    static uint32_t anyVersion() { return anyVersion_; }

    // A root's pose is its local one: asked every frame of the camera, the runner and the
    // pivot, it costs no call; under a parent the chain is walked.
    glm::vec3 position() const { return parent_ ? PositionUnderParent() : localPosition_; }
    glm::quat rotation() const { return parent_ ? RotationUnderParent() : localRotation_; }
    glm::vec3 lossyScale() const;
    void SetPosition(glm::vec3 world);
    void SetRotation(glm::quat world);
    // Euler angles in degrees, each in [0, 360), for rotation = Ry * Rx * Rz.
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;

    glm::mat4 localMatrix() const;
    // The product along the parent chain; the last few made are kept until a transform on
    // their chain changes, so asking again costs a walk that compares versions.
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 TransformPoint(glm::vec3 local) const;
    glm::vec3 InverseTransformPoint(glm::vec3 world) const;
    glm::vec3 TransformDirection(glm::vec3 local) const { return rotation() * local; }  // rotation only
    glm::vec3 InverseTransformDirection(glm::vec3 world) const;  // rotation only
    glm::vec3 right() const { return TransformDirection({1, 0, 0}); }
    glm::vec3 up() const { return TransformDirection({0, 1, 0}); }
    glm::vec3 forward() const { return TransformDirection({0, 0, 1}); }

    Transform* parent() const { return parent_; }
    // keepWorldPose: the object stays where it is in the world (its local values change);
    // otherwise its local values stay and it moves with the new parent.
    void SetParent(Transform* newParent, bool keepWorldPose = true);
    std::size_t childCount() const { return children_.size(); }
    Transform& child(std::size_t i) const { return *children_[i]; }
    // In the block pool: a level's thousands of parents take no heap block for their lists.
    using ChildList = PoolVector<Transform*>;
    const ChildList& children() const { return children_; }
    // Room for this many children, for a builder that knows how many it will add.
    void ReserveChildren(std::size_t count) { children_.reserve(count); }
    Transform* FindChild(std::string_view name) const;  // direct children only
    Transform& root();
    bool IsChildOf(const Transform& ancestor) const;   // true for itself too

    // Kept for engine/physics, which caches a node per transform above a collider: where
    // that node is (kNoPhysicsNode: none yet), so finding it costs no lookup in a table as
    // big as the level. Physics checks the node it names before trusting it; a fresh
    // transform (one built where a destroyed one lived, too) starts with none.
    static constexpr uint32_t kNoPhysicsNode = 0xFFFFFFFFu;
    uint32_t physicsNode() const { return physicsNode_; }
    void SetPhysicsNode(uint32_t node) const { physicsNode_ = node; }

private:
    friend class GameObject;
    friend class Engine;
    glm::vec3 PositionUnderParent() const;
    glm::quat RotationUnderParent() const;
    void Touch() {
        ++anyVersion_;
        ++version_;
        for (Transform* t = this; t; t = t->parent_) ++t->subtreeVersion_;
    }
    static inline uint32_t anyVersion_ = 0;  // one scene graph per process, like the handle table
    GameObject* owner_ = nullptr;
    ChildList children_;
    // The parent and the counters a cache walk compares share 16 aligned bytes (objects
    // are 16-aligned and hold their transform at a multiple of 16): one cache line.
    Transform* parent_ = nullptr;
    uint32_t version_ = 0;
    uint32_t subtreeVersion_ = 0;
    mutable uint32_t physicsNode_ = kNoPhysicsNode;  // a cache, not part of the pose
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

// The base of every component. The engine calls the lifecycle steps in the order
// documented in engine/core/core.h.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;
    // Components live in the engine's block pool (engine/core/block_pool.h).
    static void* operator new(std::size_t size) { return pool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { pool::Free(block, size); }

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    Handle handle() const { return handle_; }
    // 1, 2, 3, ... in the order the engine made components: unlike a handle, never reused.
    uint32_t creationOrder() const { return order_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }
    bool destroyed() const { return destroyed_; }
    // What an engine module marked this component as (0: nothing in particular); see SetKind.
    uint8_t kind() const { return kind_; }
    // The lifecycle steps its class overrides (HooksOf, below): a walk that looks for one
    // type passes by, without a type test, the components whose class cannot be it.
    uint8_t hooks() const { return hooks_; }

    // The lifecycle steps a component's class overrides, read from its type as it is added
    // (GameObject::AddComponent): the engine does not call the others, and a component
    // with none of them, no frame steps and no kind has nothing to be told at all.
    static constexpr uint8_t kHookCreated = 1;
    static constexpr uint8_t kHookActivation = 2;  // OnActivated or OnDeactivated
    static constexpr uint8_t kHookStarted = 4;
    static constexpr uint8_t kHookDestroyed = 8;
    // The frame steps: only the components whose class has one are visited for it (a
    // level's particle emitters have a frame step, and no after-frame step to skip past).
    static constexpr uint8_t kHookFrame = 16;
    static constexpr uint8_t kHookAfterFrame = 32;
    // The trigger callbacks: the physics step tells only the components whose class has
    // one (a runner touching tiles every frame has a dozen components that ignore it).
    static constexpr uint8_t kHookTriggerEnter = 64;
    static constexpr uint8_t kHookTriggerStay = 128;
    template <class T>
    static constexpr uint8_t HooksOf() {
        // A class that leaves a step alone names the base's own one here; one that declares
        // it (at any access: one hidden from here counts as declared) names another.
        using Step = void (Component::*)();
        uint8_t hooks = 0;
        if constexpr (!requires { { &T::OnCreated } -> std::same_as<Step>; }) hooks |= kHookCreated;
        if constexpr (!requires { { &T::OnActivated } -> std::same_as<Step>; }) hooks |= kHookActivation;
        if constexpr (!requires { { &T::OnDeactivated } -> std::same_as<Step>; }) hooks |= kHookActivation;
        if constexpr (!requires { { &T::OnStarted } -> std::same_as<Step>; }) hooks |= kHookStarted;
        if constexpr (!requires { { &T::OnDestroyed } -> std::same_as<Step>; }) hooks |= kHookDestroyed;
        if constexpr (!requires { { &T::OnFrame } -> std::same_as<Step>; }) hooks |= kHookFrame;
        if constexpr (!requires { { &T::OnAfterFrame } -> std::same_as<Step>; }) hooks |= kHookAfterFrame;
        using Touch = void (Component::*)(Collider&);
        if constexpr (!requires { { &T::OnTriggerEnter } -> std::same_as<Touch>; }) hooks |= kHookTriggerEnter;
        if constexpr (!requires { { &T::OnTriggerStay } -> std::same_as<Touch>; }) hooks |= kHookTriggerStay;
        return hooks;
    }

    // Named delayed calls, in seconds of game time. Names must be string literals (or
    // otherwise outlive the call). Cancelled when the component becomes inactive.
    void Schedule(std::string_view name, float delaySeconds, std::function<void()> fn);
    void Cancel(std::string_view name);
    void CancelAll();
    bool IsScheduled(std::string_view name) const;

    // Timed sequences: steps with waits between them; stopped when the component becomes inactive.
    int StartSequence(Sequence sequence);
    void StopSequence(int id);
    void StopAllSequences();
    bool SequenceRunning(int id) const;

protected:
    // A component with no per-frame work calls this in its constructor, so the frame step
    // never visits it (a level holds tens of thousands of such tiles and colliders).
    void SkipFrameSteps() { frameSteps_ = false; }
    // A component whose OnFrame would do nothing until something wakes it (an emitter with
    // nothing live and nothing to emit) says so, and the frame step passes it by unvisited.
    // Only ever a promise about its own OnFrame: it must wake before that has work again.
    void SetFrameAsleep(bool asleep);
    // An engine module marks the component types its service keeps lists of (renderers,
    // cameras), so the service recognises them as they activate without a type test on
    // each of a level's tens of thousands of components. Each module documents its values.
    void SetKind(uint8_t kind) { kind_ = kind; }

    // Lifecycle steps, overridden by the components that need them.
    virtual void OnCreated() {}
    virtual void OnActivated() {}
    virtual void OnStarted() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnDeactivated() {}
    virtual void OnDestroyed() {}
    virtual void OnQuit() {}

private:
    friend class Engine;
    friend class GameObject;
    friend class PhysicsDispatch;
    // Kept to 32 bytes: a level has some fifty thousand components.
    GameObject* owner_ = nullptr;
    Handle handle_{};
    uint32_t order_ = 0;          // creation order, for OnQuit
    bool enabled_ : 1 = true;
    bool created_ : 1 = false;    // OnCreated has run
    bool active_ : 1 = false;     // last activation state the component was told about
    bool started_ : 1 = false;
    bool queuedForStart_ : 1 = false;
    bool destroyed_ : 1 = false;
    bool frameSteps_ : 1 = true;  // visited by OnFrame / OnAfterFrame
    bool timers_ : 1 = false;     // may have delayed calls or sequences: deactivation scans for them
    uint8_t kind_ = 0;
    uint8_t hooks_ = kHookCreated | kHookActivation | kHookStarted | kHookDestroyed;
    bool frameAsleep_ : 1 = false;  // see SetFrameAsleep
    // In the frame step's list: its class has an OnFrame and it did not opt out.
    bool hasFrameStep() const { return frameSteps_ && (hooks_ & kHookFrame); }
    // Visited by this frame's step: started, active and not asleep.
    bool awakeForFrame() const { return started_ && active_ && !frameAsleep_; }
    // Nothing to tell: no lifecycle step of its own, no frame steps, no service keeps it.
    // (Trigger callbacks come from the physics step whatever the lifecycle did.)
    bool inert() const {
        return (hooks_ & ~(kHookTriggerEnter | kHookTriggerStay)) == 0 && !frameSteps_ && kind_ == 0;
    }
};

// The components of one object, in the order they were added. The first few sit inside
// the object itself (a tile has four), so walking a level's objects touches no separate
// list; more move to a block of the engine's pool.
class ComponentList {
public:
    using value_type = std::unique_ptr<Component>;
    ComponentList() = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const value_type& operator[](std::size_t i) const { return data_[i]; }
    const value_type* begin() const { return data_; }
    const value_type* end() const { return data_ + size_; }

private:
    friend class GameObject;
    friend class Engine;
    static constexpr uint32_t kInline = 4;
    void Add(Component* c) {
        if (size_ == capacity_) {
            value_type owned(c);  // freed if the room cannot be had
            Grow();
            owned.release();
        }
        data_[size_++].reset(c);
    }
    void Grow();  // twice the room, in a block of the pool
    void RemoveDestroyed();
    void FreeBlock() noexcept;  // the pool block the list moved to, if it did
    value_type* data_ = inline_.items;
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
    // In a union: by the time the list ends it has let every component go (and a list that
    // moved to a block left these empty), so their own ends, a test each, are not run.
    union Inline {
        Inline() : items{} {}
        ~Inline() {}
        value_type items[kInline];
    } inline_;
};

// A named object in a scene, with a transform, a tag, a physics layer and components.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();
    static void* operator new(std::size_t size) { return pool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { pool::Free(block, size); }

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Tags are a small set shared by many objects (ten thousand tiles are "Wall"): each
    // object keeps a pointer to the one copy of its tag.
    const std::string& tag() const { return *tag_; }
    void SetTag(std::string_view tag);
    // A tag looked up once (Tag::Of) for a builder that tags thousands of objects alike.
    class Tag {
    public:
        static Tag Of(std::string_view tag);

    private:
        friend class GameObject;
        explicit Tag(const std::string* interned) : interned_(interned) {}
        const std::string* interned_;
    };
    void SetTag(Tag tag) { tag_ = tag.interned_; }
    bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer == layer_) return;
        layer_ = layer;
        ++layerVersion_;
    }
    // Grows with every change of any object's layer: engine/physics keeps each collider's
    // layer beside its bounds and reads it again only when this moved.
    static uint32_t layerVersion() { return layerVersion_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }
    Handle handle() const { return handle_; }
    bool destroyed() const { return destroyed_; }

    // Keeps this object's whole hierarchy (from its root) across scene loads.
    void KeepAcrossLoads();
    bool keptAcrossLoads() const;

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        T* made = new T(std::forward<A>(args)...);
        Attach(made, Component::HooksOf<T>());
        return *made;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    // This object first, then its descendants depth-first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = true) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children()) {
            if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        for (Transform* child : transform_.children()) child->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    const ComponentList& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    GameObject(Engine& engine, std::string_view name);
    GameObject(Engine& engine, std::string&& name);
    // Takes the component over (a level attaches fifty thousand: no owner passed by value).
    void Attach(Component* c, uint8_t hooks);

    Engine* engine_;
    std::string name_;
    const std::string* tag_;  // never null: "Untagged" until set
    Handle handle_{};
    uint32_t slot_ = 0;  // its place in the engine's object list
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool keepAcrossLoads_ : 1 = false;
    // Every component is inert (Component::inert), started and without timers: an activation
    // change only flips the object's flag, and the walk reads none of its components.
    bool silent_ : 1 = true;
    // At offset 64; the layer fills the four bytes at the transform's end, so an object
    // stays in the pool's 208-byte class (a level has ten thousand).
    [[no_unique_address]] Transform transform_;
    int layer_ = 0;
    static inline uint32_t layerVersion_ = 0;
    ComponentList components_;
};

inline Transform& Component::transform() const { return owner_->transform(); }
inline Engine& Component::engine() const { return owner_->engine(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_->activeInHierarchy(); }

}  // namespace engine
