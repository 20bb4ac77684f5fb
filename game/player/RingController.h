// A fuel ring of the bonus flight. Counting and pulsing come with the bonus flight.
#pragma once

#include "engine/core/core.h"

namespace game {

class RingController : public engine::Component {
public:
    RingController() { SkipFrameSteps(); }
    void InitializeRing() { initialized_ = true; }
    bool initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace game
