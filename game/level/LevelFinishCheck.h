// The finish line: a trigger at the end of the tunnel that starts the bonus section,
// sends the runner to the rocket and pushes the fog back.
#pragma once

#include "engine/core/core.h"

namespace game {

class LevelFinishCheck : public engine::Component {
public:
    LevelFinishCheck() { SkipFrameSteps(); }

protected:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
