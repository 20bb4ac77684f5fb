#include "game/flow/NotificationManager.h"

#include "engine/platform/platform.h"

namespace game {

void NotificationManager::OnCreated() {
    // A second manager stays but does not take over.
    if (!instance) instance = this;
    if (automaticInitialization) InitNotifications([] {});
}

void NotificationManager::OnDestroyed() {
    if (instance == this) instance.Reset();
}

void NotificationManager::InitNotifications(const Callback& onComplete) {
    engine::notifications::Channel channel;
    channel.id = channelId;
    channel.name = channelName;
    channel.description = description;
    channel.importance = engine::notifications::Importance::High;
    engine::notifications::RegisterChannel(channel);
    for (std::size_t i = 0; i < notificationId.size(); ++i) {
        // The other arrays must be at least as long; a short one ends the planning there.
        if (i >= notificationTitle.size() || i >= notificationText.size() || i >= notificationHours.size()) break;
        if (notificationGranted) PlanNotification(notificationId[i], notificationTitle[i], notificationText[i], notificationHours[i]);
    }
    if (onComplete) onComplete();
}

void NotificationManager::PlanNotification(const std::string& id, const std::string& title, const std::string& text, int time) {
    namespace n = engine::notifications;
    const int32_t previous = engine::keyvalue::GetInt(id, -1);
    if (previous >= 0) {
        const n::Status status = n::CheckStatus(previous);
        if (status == n::Status::Scheduled || status == n::Status::Delivered) n::Cancel(previous);
    }
    const int64_t fireTime = engine::platform::UnixTimeNow() + static_cast<int64_t>(time) * 3600;
    const int32_t newId = n::Send(channelId, title, text, fireTime);
    engine::keyvalue::SetInt(id, newId);
}

}  // namespace game
