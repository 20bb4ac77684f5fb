// One running animation of one float: from `start` to `end` over `maxTime` seconds after
// `delay`, along an ease, handing every intermediate value to OnUpdate.
//
// Ownership: game code never stores or ticks tweens. Tween::Create() makes a tween and
// registers it with TweenManager::instance at once; the manager's list owns it while it
// is live and lets go when it completes, is stopped, fails or a scene unloads. A caller
// that may have to stop a tween early keeps the returned shared_ptr; everyone else just
// chains the setters on the temporary:
//
//   Zentrik::Tween::Create()->SetStart(0).SetEnd(1).SetTime(0.35f)
//       .SetEase(Zentrik::Tween::Ease::Linear).SetOnUpdate([this](float v, float) { ... });
//
// Callbacks are std::function; bind small lambdas capturing `this` or an engine::Ref.
// A callback reports failure by throwing: the tick catches it and stops that tween only.
// A callback may stop its tween or replace itself through its setter while it runs; to
// clear itself from inside, use the setter too (SetOnUpdate(nullptr)), not the field.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/anim/anim.h"

namespace Zentrik {

class TweenManager;

class Tween {
    struct Key {};  // only Create() constructs, so every tween is registered

public:
    using Callback = std::function<void()>;
    // v: the eased value; t: seconds since the delay ended (not clamped to maxTime).
    using UpdateCallback = std::function<void(float v, float t)>;
    // A keyframe curve, float in, float out.
    using Curve = engine::AnimationCurve;

    enum class Ease : int32_t {
        None = 0,
        Custom = 1,
        Linear = 2,
        InQuad = 3,
        OutQuad = 4,
        InOutQuad = 5,
        InCubic = 6,
        OutCubic = 7,
        InOutCubic = 8,
        Exponential = 9,
    };

    // Makes a live tween. With no live manager it logs an error and makes one first.
    static std::shared_ptr<Tween> Create();

    explicit Tween(Key) {}
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Callback OnStart;
    UpdateCallback OnUpdate;
    Callback OnComplete;

    Tween& SetStart(float value);
    Tween& SetEnd(float value);
    Tween& SetTime(float value);
    Tween& SetDelay(float value);
    Tween& SetEase(Ease value);
    Tween& SetOnStart(Callback callback);
    Tween& SetOnUpdate(UpdateCallback callback);
    Tween& SetOnComplete(Callback callback);

    bool GetDestroyOnLoad() const { return destroyOnLoad; }

    // Leaves the manager's list without calling OnComplete; nothing happens if the tween
    // is not live. A stopped tween never runs again.
    void Stop();
    // One tick; the manager calls it once per frame.
    void Update();
    // The eased value at normalised time nTime (the tick passes it clamped to 0..1).
    float GetValue(float nTime) const;

private:
    friend class TweenManager;

    template <class F, class... Args>
    void Invoke(F& slot, Args... args);
    // Whether the live manager reports a tween that fails during its tick.
    static bool FailuresLogged();

    float start = 0.0f;
    float end = 1.0f;
    Curve customEase;
    Ease ease = Ease::None;
    float delay = 0.0f;
    float maxTime = 1.0f;
    float currentTime = 0.0f;
    bool paused = false;
    bool ignoreGameSpeed = false;
    bool destroyOnLoad = true;

    uint32_t callbackEdits_ = 0;  // bumped by the callback setters, see Invoke
    uint64_t tickedPass_ = 0;     // the manager pass that last ticked (or created) it
};

}  // namespace Zentrik
