// A timed sequence: steps, each run after a wait in seconds of game time.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

class Sequence {
public:
    struct Step {
        float wait = 0.0f;
        std::function<void()> action;  // may be empty: a pure wait
    };

    // Wait, then run the action.
    Sequence& Then(float waitSeconds, std::function<void()> action) {
        steps_.push_back(Step{waitSeconds, std::move(action)});
        return *this;
    }
    Sequence& Wait(float waitSeconds) { return Then(waitSeconds, nullptr); }
    // Start again from the first step after the last one, until stopped.
    Sequence& Loop() {
        loop_ = true;
        return *this;
    }

    const std::vector<Step>& steps() const { return steps_; }
    bool loops() const { return loop_; }

private:
    std::vector<Step> steps_;
    bool loop_ = false;
};

}  // namespace engine
