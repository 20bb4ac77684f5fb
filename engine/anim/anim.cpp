/*
 * Evaluates keyframe curves and steps layered state machines for animated objects. A controller is
 * built first, parameters, layers, states and transitions being addressed by their index in its
 * lists, and is then handed to SetController, which makes one value per parameter and one running
 * state per layer. The setters turn a name into a hash and the hash into an index, and write the
 * value there; Update later reads those values to choose transitions. The values belong to the
 * Animator and are shared by its layers, while the controller is read but not changed here.
 */
#include "engine/anim/anim.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace engine {

// ---------------------------------------------------------------- curves

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // Evaluate searches by time, so the keys must be sorted. The sort is stable: keys with equal
    // times keep the order they were given in, which decides the value on each side of a jump.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

// Giving both ends the slope of the line makes the cubic collapse to that line: from (0, 0) to (2,
// 4) the slope is 2 and Evaluate(0.5) gives 1. Equal times would divide by zero, so they get slope
// 0 and the curve becomes a step from v0 to v1.
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

// Zero tangents make the curve flat at both ends. From (0, 0) to (1, 10), Evaluate(0.25) gives
// 1.5625 where a straight line would give 2.5.
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

// Inserts after any keys of the same time, matching the constructor's stable order, so no new sort
// is needed.
void AnimationCurve::AddKey(Keyframe k) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), k.time, [](float t, const Keyframe& key) { return t < key.time; });
    keys_.insert(at, k);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    // These two returns also guarantee that the search below finds a key with another one before
    // it, so hi - 1 exists.
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // The first key later than t. With several keys at exactly t, the segment starts from the last
    // of them.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& key) { return x < key.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float s = (t - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights: h00 and h01 blend the two values and add up to 1, h10 and h11 blend the
    // tangents. Tangents are slopes per unit of time, so they are multiplied by span to fit s,
    // which runs from 0 to 1.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

// ---------------------------------------------------------------- controller

int AnimatorController::AddTrigger(std::string_view name) {
    parameters_.push_back(Parameter{std::string(name), Animator::StringToHash(name), ParameterType::Trigger, 0.0f});
    return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddFloat(std::string_view name, float defaultValue) {
    parameters_.push_back(Parameter{std::string(name), Animator::StringToHash(name), ParameterType::Float, defaultValue});
    return static_cast<int>(parameters_.size()) - 1;
}

int AnimatorController::AddLayer(std::string_view name) {
    layers_.push_back(Layer{std::string(name), {}, {}, 0});
    return static_cast<int>(layers_.size()) - 1;
}

// The index returned is what AddTransition expects, and it counts within this layer. An unknown
// layer throws from at(). A length that is not above zero becomes 1, because Info divides by it.
int AnimatorController::AddState(int layer, std::string_view name, float length) {
    auto& states = layers_.at(static_cast<std::size_t>(layer)).states;
    states.push_back(State{std::string(name), Animator::StringToHash(name), length > 0.0f ? length : 1.0f});
    return static_cast<int>(states.size()) - 1;
}

// The reference lets the caller add conditions or change flags, but it points into a vector:
// adding another transition to the same layer can invalidate it.
AnimatorController::Transition& AnimatorController::AddTransition(int layer, int from, int to, float duration) {
    auto& list = layers_.at(static_cast<std::size_t>(layer)).transitions;
    list.push_back(Transition{from, to, duration, false, {}});
    return list.back();
}

AnimatorController::Transition& AnimatorController::OnTrigger(int layer, int from, int to, std::string_view trigger, float duration) {
    Transition& t = AddTransition(layer, from, to, duration);
    // A trigger not declared yet is added here. That grows the parameter list and not the
    // transitions, so t stays valid.
    int p = FindParameter(trigger);
    if (p < 0) p = AddTrigger(trigger);
    t.conditions.push_back(Condition{p, Condition::Mode::Trigger, 0.0f});
    return t;
}

int AnimatorController::FindParameter(std::string_view name) const { return FindParameter(Animator::StringToHash(name)); }

// A linear search giving the first match, or -1. Names are not compared, so two names with the
// same hash would be one parameter.
int AnimatorController::FindParameter(int32_t hash) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].hash == hash) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- animator

int32_t Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across builds and platforms, so hashes can be stored.
    uint32_t h = 2166136261u;
    // Read as unsigned so that bytes above 127, as in UTF-8 names, are not sign-extended before
    // the xor.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // The bits are kept as they are, so a negative hash is as valid as a positive one.
    return static_cast<int32_t>(h);
}

// Starts over: raised triggers, float values and state times are dropped, even when the same
// controller is set again. Parameters and layers are counted here, so the controller must be
// complete before this call. Null leaves an animator without layers.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    values_.clear();
    layers_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters()) values_.push_back(p.type == AnimatorController::ParameterType::Float ? p.defaultValue : 0.0f);
    for (const auto& l : controller_->layers()) {
        LayerState s;
        // A layer without states gets -1, which Info reports as an empty state. Otherwise the
        // index is clamped: default 5 with three states starts in state 2.
        s.current = l.states.empty() ? -1 : std::clamp(l.defaultState, 0, static_cast<int>(l.states.size()) - 1);
        layers_.push_back(s);
    }
}

// A raised trigger is a value of 1, not a count, so raising it twice before a transition uses it
// still allows one transition. The type check keeps a float parameter from being overwritten.
void Animator::SetTrigger(int32_t hash) {
    if (!controller_) return;
    const int p = controller_->FindParameter(hash);
    if (p >= 0 && controller_->parameters()[static_cast<std::size_t>(p)].type == AnimatorController::ParameterType::Trigger) {
        values_[static_cast<std::size_t>(p)] = 1.0f;
    }
}

void Animator::ResetTrigger(int32_t hash) {
    if (!controller_) return;
    const int p = controller_->FindParameter(hash);
    if (p >= 0 && controller_->parameters()[static_cast<std::size_t>(p)].type == AnimatorController::ParameterType::Trigger) {
        values_[static_cast<std::size_t>(p)] = 0.0f;
    }
}

bool Animator::IsTriggerSet(std::string_view name) const {
    if (!controller_) return false;
    const int p = controller_->FindParameter(name);
    return p >= 0 && controller_->parameters()[static_cast<std::size_t>(p)].type == AnimatorController::ParameterType::Trigger &&
           values_[static_cast<std::size_t>(p)] != 0.0f;
}

void Animator::SetFloat(int32_t hash, float value) {
    if (!controller_) return;
    const int p = controller_->FindParameter(hash);
    if (p >= 0 && controller_->parameters()[static_cast<std::size_t>(p)].type == AnimatorController::ParameterType::Float) {
        values_[static_cast<std::size_t>(p)] = value;
    }
}

float Animator::GetFloat(int32_t hash) const {
    if (!controller_) return 0.0f;
    const int p = controller_->FindParameter(hash);
    if (p < 0 || controller_->parameters()[static_cast<std::size_t>(p)].type != AnimatorController::ParameterType::Float) return 0.0f;
    return values_[static_cast<std::size_t>(p)];
}

// A negative state gives the empty info. The name is a view into the controller's string, so it
// must not outlive the controller. The time is not wrapped: 3 seconds in a state of length 2 gives
// 1.5.
AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
    AnimatorStateInfo info;
    if (!controller_ || state < 0) return info;
    const auto& s = controller_->layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
    info.nameHash = s.hash;
    info.name = s.name;
    info.normalizedTime = time / s.length;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    return Info(layer, l.current, l.time);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const LayerState& l = layers_[static_cast<std::size_t>(layer)];
    return l.next < 0 ? AnimatorStateInfo{} : Info(layer, l.next, l.nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && static_cast<std::size_t>(layer) < layers_.size() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

// A transition without conditions holds at once. The negated comparisons make a NaN parameter fail
// both Greater and Less.
bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    using Mode = AnimatorController::Condition::Mode;
    for (const auto& c : t.conditions) {
        const float v = values_[static_cast<std::size_t>(c.parameter)];
        switch (c.mode) {
            case Mode::Trigger:
                if (v == 0.0f) return false;
                break;
            case Mode::Greater:
                if (!(v > c.threshold)) return false;
                break;
            case Mode::Less:
                if (!(v < c.threshold)) return false;
                break;
        }
    }
    return true;
}

// A dt of 0 still looks for transitions; a negative dt changes nothing. Layers run in order on
// shared values, so a trigger used by one layer is already down for the layers after it.
void Animator::Update(float dt) {
    if (!controller_ || dt < 0.0f) return;
    const auto& layers = controller_->layers();
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        LayerState& l = layers_[li];
        const auto& layer = layers[li];
        if (l.next >= 0) {
            l.time += dt;
            l.nextTime += dt;
            l.transitionLeft -= dt;
            if (l.transitionLeft <= 0.0f) {
                l.current = l.next;
                // The new state keeps the time it gathered while blending. With a duration of 0.1
                // and steps of 0.04 the third step ends the transition, and the state goes on from
                // 0.12.
                l.time = l.nextTime;
                l.next = -1;
            }
            // Conditions are not looked at during a transition, nor in the step that ends it, so
            // triggers raised meanwhile stay up for a later step.
            continue;
        }
        l.time += dt;
        for (const auto& t : layer.transitions) {
            if (t.from >= 0 && t.from != l.current) continue;
            if (t.to == l.current && !t.canTransitionToSelf) continue;
            if (!ConditionsHold(t)) continue;
            // Triggers are lowered after all conditions have held, so a transition that fails on
            // another condition does not use up its trigger.
            for (const auto& c : t.conditions) {
                if (c.mode == AnimatorController::Condition::Mode::Trigger) values_[static_cast<std::size_t>(c.parameter)] = 0.0f;
            }
            if (t.duration > 0.0f) {
                l.next = t.to;
                l.nextTime = 0.0f;
                l.transitionLeft = t.duration;
            } else {
                // Without a duration the state switches at once and IsInTransition does not report
                // it.
                l.current = t.to;
                l.time = 0.0f;
            }
            // At most one transition per layer and step, so a chain of instant transitions moves
            // one state per Update.
            break;
        }
    }
}

void Animator::OnFrame() { Update(engine().clock().deltaTime()); }

}  // namespace engine
