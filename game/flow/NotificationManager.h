// Plans the game's local reminders. Each planning moves every reminder to its delay
// counted from now: the copy planned before is cancelled and a new one scheduled, and the
// service's identifier of the new one is remembered in the key-value store under the
// reminder's own identifier. The boot plans at every start, so a reminder only fires when
// the game has not been opened for that long.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace game {

class NotificationManager : public engine::Component {
public:
    using Callback = std::function<void()>;

    NotificationManager() { SkipFrameSteps(); }

    static inline engine::Ref<NotificationManager> instance;

private:
    static inline bool notificationGranted = true;

public:
    bool automaticInitialization = false;
    std::string channelId = "Game";
    std::string channelName = "Game Channel";
    std::string description = "Game Notifications";
    // Parallel: entry i of each describes reminder i; notificationId decides how many.
    std::vector<std::string> notificationId;
    std::vector<std::string> notificationTitle;
    std::vector<std::string> notificationText;
    std::vector<int32_t> notificationHours;

    // Registers the channel, plans every reminder, then calls onComplete before returning.
    void InitNotifications(const Callback& onComplete);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    // Cancels the copies on the channel that none of the keys names (left by a crash).
    void CancelUnclaimed();
    void PlanNotification(const std::string& id, const std::string& title, const std::string& text, int time);
};

}  // namespace game
