// Plans the local reminder notifications at boot. The channel and the reminders
// themselves arrive with the notification service; the boot already asks for it.
#pragma once

#include <functional>

#include "engine/core/core.h"

namespace game {

class NotificationManager : public engine::Component {
public:
    static inline engine::Ref<NotificationManager> instance;

    // Calls done before it returns.
    void InitNotifications(const std::function<void()>& done) {
        if (done) done();
    }

protected:
    void OnCreated() override {
        // A second manager stays but does not take over.
        if (!instance) instance = this;
    }
    void OnDestroyed() override {
        if (instance == this) instance.Reset();
    }
};

}  // namespace game
