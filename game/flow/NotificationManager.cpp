#include "game/flow/NotificationManager.h"

#include <algorithm>
#include <vector>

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
    if (notificationGranted) CancelUnclaimed();
    for (std::size_t i = 0; i < notificationId.size(); ++i) {
        // The other arrays must be at least as long; a short one ends the planning there.
        if (i >= notificationTitle.size() || i >= notificationText.size() || i >= notificationHours.size()) break;
        if (notificationGranted) PlanNotification(notificationId[i], notificationTitle[i], notificationText[i], notificationHours[i]);
    }
    if (onComplete) onComplete();
}

void NotificationManager::CancelUnclaimed() {
    namespace n = engine::notifications;
    // A start killed between a send and the key's write left a copy on the channel that no key
    // names: it would fire beside the next one, and every such crash would add one. Whatever
    // came before, a planning ends with one copy of each reminder.
    std::vector<int32_t> claimed;
    for (const std::string& key : notificationId) claimed.push_back(engine::keyvalue::GetInt(key, -1));
    std::vector<int32_t> strays;
    for (const n::Scheduled& s : n::List()) {
        if (s.channel == channelId && std::find(claimed.begin(), claimed.end(), s.id) == claimed.end()) strays.push_back(s.id);
    }
    for (int32_t stray : strays) n::Cancel(stray);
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
