#pragma once

#include "engine/core/core.h"

namespace game {

// Destroys its own scene object after `timer` seconds; effect templates carry one so
// that nobody has to clean them up.
class DestroyTimer : public engine::Component {
public:
    float timer = 1.0f;

protected:
    void OnStarted() override;
    void OnDeactivated() override { CancelAll(); }

private:
    void DestroyObject();
};

}  // namespace game
