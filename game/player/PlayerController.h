// The runner's controller. For now it holds what the tunnel and the finish line call on
// it; running, steering, jumping and contacts come with the runner itself.
#pragma once

#include "engine/core/core.h"

namespace game {

class PlayerController : public engine::Component {
public:
    // A quarter turn of the tunnel has finished.
    void AfterRotate() { ++afterRotateCalls_; }
    // The runner crossed the finish: it will fly into this rocket.
    void JumpToSpaceship(engine::GameObject* newSpaceship) { spaceship_ = newSpaceship; }

    int afterRotateCalls() const { return afterRotateCalls_; }
    engine::GameObject* spaceshipTarget() const { return spaceship_.get(); }

protected:
    void OnStarted() override;

private:
    int afterRotateCalls_ = 0;
    engine::Ref<engine::GameObject> spaceship_;
};

}  // namespace game
