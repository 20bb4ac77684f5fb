// engine/anim — animation state machines and keyframe curves.
//
// STATE MACHINES
// An AnimatorController is shared data: named parameters (triggers and floats) and layers
// of named states with transitions between them. An Animator component runs one
// controller for its object:
//   - SetTrigger raises a trigger; it stays raised until a transition uses it (or
//     ResetTrigger), so a trigger set while no transition wants it waits for one.
//   - SetFloat / GetFloat hold float parameters. Names and hashes (Animator::StringToHash)
//     address the same parameter; unknown names are ignored (reads give 0).
//   - Once per frame step (and on Update(dt)) every layer not in a transition takes the
//     first transition, in declared order, whose source is its current state (or any
//     state) and whose conditions all hold; the triggers it names are used up. A
//     transition to the state the layer is already in is skipped unless it allows that.
//     The layer then is in transition for the transition's duration: the current state is
//     still the old one and the next state is the new one; then the new one is current.
//   - GetCurrentStateInfo(layer) / GetNextStateInfo(layer) / IsInTransition(layer)
//     report the states; a state's normalised time grows by dt / length per step.
// Nothing is allocated per frame.
//
// CURVES
// AnimationCurve is a list of keyframes (time, value, in and out tangents) evaluated by
// cubic Hermite interpolation, clamped to the first and last keys outside them. An empty
// curve tests false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    float Evaluate(float t) const;
    float operator()(float t) const { return Evaluate(t); }
    explicit operator bool() const { return !keys_.empty(); }
    void AddKey(Keyframe k);
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;  // by time
};

class AnimatorController {
public:
    enum class ParameterType { Trigger, Float };
    struct Parameter {
        std::string name;
        int32_t hash = 0;
        ParameterType type = ParameterType::Float;
        float defaultValue = 0.0f;
    };
    struct Condition {
        enum class Mode { Trigger, Greater, Less };
        int parameter = 0;  // index into parameters()
        Mode mode = Mode::Trigger;
        float threshold = 0.0f;
    };
    struct Transition {
        int from = -1;  // -1: from any state
        int to = 0;
        float duration = 0.1f;
        bool canTransitionToSelf = false;
        std::vector<Condition> conditions;
    };
    struct State {
        std::string name;
        int32_t hash = 0;
        float length = 1.0f;  // seconds of one cycle of its clip
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> transitions;
        int defaultState = 0;
    };

    int AddTrigger(std::string_view name);
    int AddFloat(std::string_view name, float defaultValue = 0.0f);
    int AddLayer(std::string_view name);
    int AddState(int layer, std::string_view name, float length = 1.0f);
    // A transition taken when the trigger is raised; from = -1 for any state.
    Transition& AddTransition(int layer, int from, int to, float duration = 0.1f);
    Transition& OnTrigger(int layer, int from, int to, std::string_view trigger, float duration = 0.1f);

    int FindParameter(std::string_view name) const;
    int FindParameter(int32_t hash) const;
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<Layer>& layers() const { return layers_; }
    std::vector<Layer>& layers() { return layers_; }

private:
    std::vector<Parameter> parameters_;
    std::vector<Layer> layers_;
};

struct AnimatorStateInfo {
    int32_t nameHash = 0;
    std::string_view name;
    float normalizedTime = 0.0f;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    static int32_t StringToHash(std::string_view name);

    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return controller_.get(); }

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int32_t hash);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int32_t hash);
    bool IsTriggerSet(std::string_view name) const;
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(int32_t hash, float value);
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    float GetFloat(int32_t hash) const;

    std::size_t layerCount() const { return layers_.size(); }
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    AnimatorStateInfo GetNextStateInfo(int layer) const;  // empty when not in transition
    bool IsInTransition(int layer) const;

    // One step of dt seconds; the frame step calls it with the frame time.
    void Update(float dt);

protected:
    void OnFrame() override;

private:
    struct LayerState {
        int current = 0;
        int next = -1;
        float time = 0.0f;  // seconds in the current state
        float nextTime = 0.0f;
        float transitionLeft = 0.0f;
    };
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    AnimatorStateInfo Info(int layer, int state, float time) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<float> values_;  // per parameter; a trigger is 1 while raised
    std::vector<LayerState> layers_;
};

}  // namespace engine
