// engine/platform/notifications.h — the local-notification service with channels. Sending
// returns an identifier at once; the schedule is kept on disk, so a later run can ask for
// the status of a notification an earlier run sent, or cancel it. Sending on a channel that
// was not registered in this run still schedules, with a warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::notifications {

// Local reminders. Channels are registered per run; the schedule (identifiers, titles,
// texts, fire times) is kept in <persistentDataPath>/notifications.txt like the key-value
// store, so a second run sees the first run's notifications. Nothing is shown on this
// build: a notification counts as delivered once its fire time has passed.
enum class Importance { Low, Default, High };
struct Channel {
    std::string id;
    std::string name;
    std::string description;
    Importance importance = Importance::Default;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<int64_t> vibrationPattern;
    bool lockScreenPublic = false;  // false: private
};
enum class Status : int { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };
struct Scheduled {
    int32_t id = 0;
    std::string channel;
    std::string title;
    std::string text;
    int64_t fireTime = 0;  // Unix seconds
};

void RegisterChannel(const Channel& channel);
const Channel* FindChannel(std::string_view id);
// Schedules a notification; returns its identifier (positive, never reused in the file's life).
int32_t Send(std::string_view channel, std::string_view title, std::string_view text, int64_t fireTime);
// Scheduled before the fire time, delivered after, unknown when never sent or cancelled.
Status CheckStatus(int32_t id);
void Cancel(int32_t id);
// The schedule, oldest identifier first.
const std::vector<Scheduled>& List();
std::string FilePath();
// Forgets memory and channels, as in a new process.
void Reset();

}  // namespace engine::notifications
