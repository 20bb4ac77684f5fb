#include "game/presentation/tween/Tween.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/core.h"
#include "engine/log/log.h"

namespace Zentrik {

namespace {

float Clamp01(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x;
}

}  // namespace

Tween& Tween::SetStart(float value) {
    start = value;
    return *this;
}

Tween& Tween::SetEnd(float value) {
    end = value;
    return *this;
}

Tween& Tween::SetTime(float value) {
    maxTime = value;
    return *this;
}

Tween& Tween::SetDelay(float value) {
    delay = value;
    return *this;
}

Tween& Tween::SetEase(Ease value) {
    ease = value;
    return *this;
}

Tween& Tween::SetOnStart(Callback callback) {
    OnStart = std::move(callback);
    ++callbackEdits_;
    return *this;
}

Tween& Tween::SetOnUpdate(UpdateCallback callback) {
    OnUpdate = std::move(callback);
    ++callbackEdits_;
    return *this;
}

Tween& Tween::SetOnComplete(Callback callback) {
    OnComplete = std::move(callback);
    ++callbackEdits_;
    return *this;
}

// A callback may replace itself through a setter while it runs. Calling it from a local
// keeps the running function alive; it goes back into its slot unless it was replaced.
// Swapping (rather than moving) leaves the slot empty without destroying anything.
template <class F, class... Args>
void Tween::Invoke(F& slot, Args... args) {
    struct Restore {
        F& slot;
        uint32_t& edits;
        uint32_t before;
        F running;
        ~Restore() {
            if (!slot && edits == before) slot.swap(running);
        }
    } call{slot, callbackEdits_, callbackEdits_, nullptr};
    call.running.swap(slot);
    call.running(args...);
}

void Tween::Update() {
    try {
        if (currentTime == 0.0f && OnStart) Invoke(OnStart);
        if (!paused) {
            engine::FrameClock& clock = engine::Engine::Get().clock();
            const float frameTime = ignoreGameSpeed ? clock.unscaledDeltaTime() : clock.deltaTime();
            currentTime += frameTime;
            const float elapsed = currentTime - delay;
            // maxTime 0 gives +inf here, clamped to the end value.
            if (elapsed > 0.0f && OnUpdate) Invoke(OnUpdate, GetValue(Clamp01(elapsed / maxTime)), elapsed);
        }
        if (currentTime >= maxTime + delay - std::numeric_limits<float>::denorm_min()) {
            if (OnComplete) Invoke(OnComplete);
            Stop();
        }
    } catch (...) {
        // The one place the game catches: a failing callback ends its own tween only.
        if (FailuresLogged()) engine::log::Info("Caught An Exception in a tween, so it's being stopped.");
        Stop();
    }
}

// Single precision, operations in the order of the curves' definitions.
float Tween::GetValue(float nTime) const {
    const float a = end - start;
    const float t = nTime;
    switch (ease) {
        case Ease::None:
            return 0.0f;
        case Ease::Custom:
            return customEase ? start + a * customEase.Evaluate(t) : 0.0f;
        case Ease::Linear:
            return start + a * t;
        case Ease::InQuad:
            return start + a * t * t;
        case Ease::OutQuad:
            // 2t^2 - t^3, not the usual 2t - t^2: the game's animations are tuned to it.
            return start - (t - 2.0f) * a * t * t;
        case Ease::InOutQuad: {
            const float u = 2.0f * t;
            if (u < 1.0f) return start + u * (u * a / 2.0f);
            const float v = u - 1.0f;
            return start + (v * (v - 2.0f) - 1.0f) * (-a / 2.0f);
        }
        case Ease::InCubic:
            return start + a * t * t * t;
        case Ease::OutCubic:
            // 2t^3 - t^4, not the usual (t - 1)^3 + 1: the game's animations are tuned to it.
            return start - (t - 2.0f) * a * t * t * t;
        case Ease::InOutCubic: {
            const float u = 2.0f * t;
            if (u < 1.0f) return start + u * (u * (u * a / 2.0f));
            const float v = u - 2.0f;
            return start + (v * v * v + 2.0f) * a / 2.0f;
        }
        case Ease::Exponential: {
            // 0.9816844 = 1 - e^-4 in single precision, so the curve ends on `end`.
            const float k = a / -0.9816844f;
            return (start + std::exp(-4.0f * t) * k) - k;
        }
    }
    return 0.0f;
}

}  // namespace Zentrik
