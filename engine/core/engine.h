// The engine: owns scene objects, runs the frame step, loads scenes, keeps time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/input/input.h"
#include "engine/time/time.h"

namespace engine {

// An object template (a prefab): a factory that builds a hierarchy and returns its root.
// The engine runs the lifecycle of the copy once the factory has returned, so the
// factory sets every field before any component is told it was created.
struct Template {
    std::string name;
    std::function<GameObject&(Engine&)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

using SceneBuilder = std::function<void(Engine&)>;

// A subsystem that runs inside the frame step (physics is one).
// OnComponentActivated / OnComponentDeactivated hear only the components an engine module
// marked with a kind (Component::SetKind): the lists a service keeps are of those, and a
// level activates some fifty thousand others. A service that leaves them alone is not
// called for them again after the first time; an override must therefore not call these
// base versions.
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void BeforeFrame() {}  // after the start phase, before the per-frame steps
    virtual void OnComponentActivated(Component&) { hooks_ &= ~kHearsActivated; }
    virtual void OnComponentDeactivated(Component&) { hooks_ &= ~kHearsDeactivated; }
    virtual void AfterSceneUnload() {}  // the old scene is gone, the new one not yet built

private:
    friend class Engine;
    static constexpr uint8_t kHearsActivated = 1;
    static constexpr uint8_t kHearsDeactivated = 2;
    uint8_t hooks_ = kHearsActivated | kHearsDeactivated;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine the game runs in. One engine exists at a time.
    static Engine& Get();
    static Engine* Current();

    FrameClock& clock() { return clock_; }
    Input& input() { return input_; }
    RenderSettings& renderSettings() { return renderSettings_; }
    FogSettings& fog() { return fog_; }
    AudioSettings& audio() { return audio_; }

    // --- scene objects ---
    // The name is copied once, into the object (a level names ten thousand tiles from a
    // table); one made for the object moves in.
    GameObject& CreateObject(std::string_view name, Transform* parent = nullptr);
    GameObject& CreateObject(std::string&& name, Transform* parent = nullptr);
    GameObject& CreateObject(const char* name, Transform* parent = nullptr) { return CreateObject(std::string_view(name), parent); }
    // One made at a local position under its parent, for a builder that places thousands (a
    // level's tiles): as CreateObject then SetLocalPosition, except that its ancestors'
    // subtree counts stay as they are. No cache can have seen the object in their branch
    // yet, and a new child moves none of them either.
    GameObject& CreateObject(std::string_view name, Transform& parent, glm::vec3 localPosition);
    // A copy of a template at a world position and rotation, optionally under a parent.
    GameObject& Instantiate(const Template& t, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
    // A copy under a parent, keeping the template's local pose.
    GameObject& Instantiate(const Template& t, Transform* parent);
    void Destroy(GameObject& object);                // now: references test absent at once
    void Destroy(GameObject& object, float delaySeconds);
    void Destroy(Component& component);              // one component only
    GameObject* FindObject(std::string_view name);   // the first live object of that name
    std::size_t objectCount() const;

    // --- scenes ---
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Takes effect at the start of the next frame step. Unknown names log an error.
    bool LoadScene(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    Event<const std::string&> sceneLoaded;
    Event<const std::string&> sceneUnloaded;

    // --- services ---
    // Each type asked for gets a slot of its own the first time (a number, not a type
    // test): the answer found then is kept there, as services are only ever added, and an
    // exact match is never added after another was found (Service makes one only when none is).
    template <class S>
    S& Service() {
        const std::size_t slot = ServiceSlot<S>();
        if (slot < serviceSlots_.size() && serviceSlots_[slot]) return *static_cast<S*>(serviceSlots_[slot]);
        S& found = FindOrMakeService<S>();
        KeepService(slot, &found);
        return found;
    }
    template <class S>
    S* FindService() {
        const std::size_t slot = ServiceSlot<S>();
        if (slot < serviceSlots_.size() && serviceSlots_[slot]) return static_cast<S*>(serviceSlots_[slot]);
        for (auto& s : services_) {
            if (auto* found = dynamic_cast<S*>(s.get())) {
                KeepService(slot, found);
                return found;
            }
        }
        return nullptr;  // not kept: it may be made later
    }

    // --- the frame ---
    void Step(float dt);
    // The application quits: every live component is told, in creation order.
    void Quit();

    // Internal, used by components and objects.
    void ScheduleCall(Component* owner, std::string_view name, float delay, std::function<void()> fn);
    void CancelCalls(Component* owner, std::string_view name, bool all);
    bool HasCall(const Component* owner, std::string_view name) const;
    int StartSequence(Component* owner, Sequence sequence);
    void StopSequences(Component* owner, int id, bool all);
    bool HasSequence(const Component* owner, int id) const;

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct Call {
        Handle owner{};           // the component, or none for engine-level calls
        Component* ownerPtr = nullptr;
        std::string_view name;
        double due = 0.0;
        uint64_t order = 0;
        std::function<void()> fn;
        bool dead = false;
    };
    struct RunningSequence {
        Handle owner{};
        Component* ownerPtr = nullptr;
        int id = 0;
        Sequence sequence;
        std::size_t next = 0;
        double due = 0.0;
        bool dead = false;
    };

    GameObject& Adopt(GameObject* o, Transform* parent);  // a new object joins the list and its parent
    void OnComponentAttached(Component& c);
    [[gnu::noinline]] void ListAttached(Component& c);  // one with something to be told
    void TellActivated(Component& c);
    void TellDeactivated(Component& c);
    // A component that stops taking part drops its delayed calls and sequences.
    void DropTimers(Component& c);
    void Awaken(Component& c);
    void NotifyActivation(Component& c);
    void PropagateActive(GameObject& root);
    bool CollectSubtree(GameObject& root, std::vector<GameObject*>& out);
    void DestroyTree(GameObject& root);
    // One object of a tree being taken down, its parent already done: it counts as inactive
    // from now on, and its components hear it.
    void SwitchOffInTree(GameObject& o);
    // Destroys a range of treeScratch_; the silent ones from freeFrom on are freed at once.
    void DestroyListed(std::size_t first, std::size_t last, std::size_t freeFrom);
    void MakeHeard(GameObject& o);  // it no longer counts as silent
    void UnloadTrees(const std::vector<GameObject*>& roots);
    void DestroyComponentNow(Component& c);
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();
    void PerformSceneLoad();
    void StartPhase();
    void ListAwake();
    void RunFrameSteps();
    void RunDueCalls();
    void FreeDestroyed();

    FrameClock clock_;
    Input input_;
    RenderSettings renderSettings_;
    FogSettings fog_;
    AudioSettings audio_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; freed ones leave empty places
    uint32_t componentOrder_ = 0;              // the last component's creation number
    std::vector<Component*> frameComponents_;       // those with an OnFrame, creation order
    std::vector<Component*> afterFrameComponents_;  // those with an OnAfterFrame, likewise
    // Places in frameComponents_ of those started, active and awake when last listed. One
    // that may have gained frame work since (started, switched on, woken) or a list that
    // closed its gaps makes it stale; one that lost it is passed by as it is visited.
    std::vector<uint32_t> awakeFrame_;
    bool frameListStale_ = true;
    uint32_t frameListIdle_ = 0;  // listed ones that have since lost their work: a few are walked past
    std::vector<Component*> startQueue_;
    std::vector<Component*> batch_;
    std::vector<GameObject*> compact_;  // live objects that lost a component this step
    std::vector<GameObject*> freed_;    // destroyed this step, freed at its end
    std::vector<GameObject*> treeScratch_;
    std::size_t emptySlots_ = 0;        // freed objects' places in objects_ not yet closed
    uint32_t hierarchyChanges_ = 0;     // grows with every child added or taken from a parent
    uint32_t silenceLost_ = 0;          // grows with every object that stops being silent
    uint32_t activations_ = 0;          // grows with every component told it is active
    int batchDepth_ = 0;
    bool needsFree_ = false;

    std::vector<Call> calls_;
    std::vector<RunningSequence> sequences_;
    uint64_t callOrder_ = 0;
    // No call or sequence is due before this; with nothing cancelled either, the frame's
    // timer pass is one compare.
    double earliestDue_ = 0.0;
    bool deadTimers_ = false;
    int lastSequenceId_ = 0;

    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<SceneEntry> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;

    template <class S>
    S& FindOrMakeService() {
        // The exact type first: colliders ask for the physics service as they activate.
        for (auto& s : services_) {
            EngineService& service = *s;
            if (typeid(service) == typeid(S)) return static_cast<S&>(service);
        }
        for (auto& s : services_) {
            if (auto* found = dynamic_cast<S*>(s.get())) return *found;
        }
        auto created = std::make_unique<S>(*this);
        S& ref = *created;
        services_.push_back(std::move(created));
        return ref;
    }
    static std::size_t NextServiceSlot();
    template <class S>
    static std::size_t ServiceSlot() {
        static const std::size_t slot = NextServiceSlot();
        return slot;
    }
    void KeepService(std::size_t slot, void* service) {
        if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
        serviceSlots_[slot] = service;
    }

    std::vector<std::unique_ptr<EngineService>> services_;
    std::vector<void*> serviceSlots_;  // by ServiceSlot<S>(): the S found for it, as an S*
    Engine* previous_ = nullptr;  // the engine that was current before this one
};

}  // namespace engine
