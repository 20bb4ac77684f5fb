// The frame clock: advanced once per frame step by the engine.
#pragma once

#include <cstdint>

namespace engine {

class FrameClock {
public:
    float deltaTime() const { return deltaTime_; }                 // scaled by timeScale
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return time_; }                         // scaled seconds since start
    double realtimeSinceStartup() const { return realtime_; }      // unscaled seconds since start
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    uint64_t frameCount() const { return frameCount_; }

    // Engine only: one frame of dt unscaled seconds.
    void Advance(float dt) {
        unscaledDeltaTime_ = dt;
        deltaTime_ = dt * timeScale_;
        time_ += deltaTime_;
        realtime_ += dt;
        ++frameCount_;
    }

private:
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double realtime_ = 0.0;
    float timeScale_ = 1.0f;
    int targetFrameRate_ = -1;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
