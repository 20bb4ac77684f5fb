#pragma once

#include "engine/core/core.h"

namespace game {

// Destroys its own scene object after `timer` seconds; effect templates carry one so
// that nobody has to clean them up. A recycled effect (one its spawner keeps to show
// again) is switched off instead of destroyed, and its timer runs again each time it is
// switched back on.
class DestroyTimer : public engine::Component {
public:
    float timer = 1.0f;
    bool recycle = false;

protected:
    void OnActivated() override;
    void OnStarted() override;
    void OnDeactivated() override { CancelAll(); }

private:
    void StartTimer();
    void DestroyObject();
};

}  // namespace game
