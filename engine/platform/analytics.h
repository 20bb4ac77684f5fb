// engine/platform/analytics.h — the analytics service client, a local stand-in.
//
// EVENTS
// Each event is logged as an info line, kept in memory (Sent(), the recent few thousand)
// and appended as one JSON line to <dataPath>/analytics.jsonl; without a data folder, or
// when the file cannot be written, it is only kept, with one warning per process state.
// An event's time is the current engine's game seconds (0 without an engine). Sending
// never blocks or waits for a network.
//
// REMOTE CONFIGURATION
// Initialize() delivers <dataPath>/remote_config.txt as the service would: its text as it
// stands becomes RemoteConfigContent() and RemoteConfigUpdated() is raised, within the call.
// A file that leads out of the data folder, is over 1 MiB or cannot be read is ignored with
// a warning; without one nothing is raised.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine::analytics {

enum class ProgressionStatus { Start, Fail, Complete };

// One event as it was sent (kept in memory for tools and tests).
struct SentEvent {
    double time = 0.0;  // game seconds
    std::string kind;   // "progression" or "design"
    std::string status; // "start", "fail", "complete"; empty for design events
    std::string name;
};

// Starts the client. If <dataPath>/remote_config.txt exists, its content is delivered as
// it stands: RemoteConfigContent() holds it and RemoteConfigUpdated() is raised.
void Initialize();
// Each event is one JSON line in <dataPath>/analytics.jsonl and an info line in the log.
void ProgressionEvent(ProgressionStatus status, std::string_view name);
void DesignEvent(std::string_view name);
engine::Event<>& RemoteConfigUpdated();
const std::string& RemoteConfigContent();
bool Initialized();
const std::vector<SentEvent>& Sent();
// The file events go to: <dataPath>/analytics.jsonl, empty without a data folder.
std::string EventFilePath();
// A new process state: not initialised, no content, no events, no subscribers.
void Reset();

// The JSON text of one string value, quotes included (exposed for tests).
std::string JsonString(std::string_view text);

}  // namespace engine::analytics
