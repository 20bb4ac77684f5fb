// The boot scene's component: notifications, attribution, then a fixed timed sequence
// that starts analytics, initialises the game, loads the save and enters the game scene.
#pragma once

#include <functional>

#include "engine/core/core.h"

namespace game {

class Init : public engine::Component {
public:
    using Callback = std::function<void()>;

    // The one-time game initialisation (guarded by GameData::init).
    void Initialization();
    // Writes the fixed ad schedule settings into the round controller.
    void InitRemoteConfigs();

protected:
    void OnStarted() override;
    void OnDeactivated() override;

private:
    void ConnectAttribution(const Callback& done);
    void Loader();
    void InitAnalytics();
    void AnalyticsEvents();
    void ContinueToGame();

    int loader_ = 0;
};

}  // namespace game
