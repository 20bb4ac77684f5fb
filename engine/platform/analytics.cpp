// The analytics client: events become JSON lines in the data folder, and a remote
// configuration placed beside them is delivered at start-up as the service would.
#include "engine/platform/analytics.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/json/json.h"
#include "engine/platform/machine.h"

namespace engine::analytics {
namespace {

// A configuration is a few lines of key=value; anything this large is not one.
constexpr std::size_t kMaxRemoteConfigBytes = 1u << 20;
// The file is started anew past this size; the one before is kept as analytics.jsonl.1.
constexpr std::size_t kRotateEventFileBytes = 4u << 20;
// The in-memory copy is for tools and tests; long unattended runs keep only recent events.
constexpr std::size_t kMaxKeptEvents = 4096;

struct State {
    bool initialized = false;
    bool warnedNoFile = false;
    std::string remoteConfig;
    std::vector<SentEvent> sent;
    engine::Event<> updated;
};

State& state() {
    static State s;
    return s;
}

const char* StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "start";
        case ProgressionStatus::Fail: return "fail";
        case ProgressionStatus::Complete: return "complete";
    }
    return "start";
}

double GameTime() {
    engine::Engine* e = engine::Engine::Current();
    const double t = e ? e->clock().time() : 0.0;
    return std::isfinite(t) ? t : 0.0;
}

std::string Line(const SentEvent& event) {
    char time[64];
    std::snprintf(time, sizeof time, "%.3f", event.time);
    std::string line = "{\"time\":";
    line += time;
    line += ",\"kind\":" + JsonString(event.kind);
    if (!event.status.empty()) line += ",\"status\":" + JsonString(event.status);
    line += ",\"name\":" + JsonString(event.name);
    line += "}\n";
    return line;
}

void Send(SentEvent event) {
    State& s = state();
    std::string text = "Analytics " + event.kind + " event: ";
    if (!event.status.empty()) text += event.status + " ";
    text += event.name;
    engine::log::Info(text);

    const std::string path = EventFilePath();
    if (path.empty()) {
        if (!s.warnedNoFile) engine::log::Warning("Analytics events are not stored: no data folder");
        s.warnedNoFile = true;
    } else if (std::size_t size = 0; platform::FileSize(path, size) && size >= kRotateEventFileBytes &&
                                     !platform::RenameFile(path, path + ".1")) {
        if (!s.warnedNoFile) engine::log::Warning("Analytics events cannot be written to " + path);
        s.warnedNoFile = true;
    } else if (!platform::AppendTextFile(path, Line(event))) {
        if (!s.warnedNoFile) engine::log::Warning("Analytics events cannot be written to " + path);
        s.warnedNoFile = true;
    }
    if (s.sent.size() >= kMaxKeptEvents) s.sent.erase(s.sent.begin(), s.sent.begin() + kMaxKeptEvents / 2);
    s.sent.push_back(std::move(event));
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    json::AppendString(out, text);
    return out;
}

void Initialize() {
    State& s = state();
    s.initialized = true;
    const std::string& dataPath = platform::App().dataPath;
    if (dataPath.empty()) return;
    const std::string path = platform::JoinPath({dataPath, "remote_config.txt"});
    if (!platform::FileExists(path)) return;
    // Its lines reach the log: a link out of the data folder is not followed.
    if (!platform::ResolvesInside(path, dataPath)) {
        engine::log::Warning("Remote configuration is refused: it resolves outside the data folder: " + path);
        return;
    }
    std::string content;
    // The size is checked before reading: a huge or sparse file costs nothing.
    switch (platform::ReadTextFileAtMost(path, kMaxRemoteConfigBytes, content)) {
        case platform::ReadStatus::Ok: break;
        case platform::ReadStatus::TooLarge:
            engine::log::Warning("Remote configuration is too large (over 1 MiB) and was ignored: " + path);
            return;
        case platform::ReadStatus::Failed:
            engine::log::Warning("Remote configuration cannot be read: " + path);
            return;
    }
    s.remoteConfig = std::move(content);
    s.updated.Raise();
}

void ProgressionEvent(ProgressionStatus status, std::string_view name) {
    Send(SentEvent{GameTime(), "progression", StatusName(status), std::string(name)});
}

void DesignEvent(std::string_view name) { Send(SentEvent{GameTime(), "design", "", std::string(name)}); }

engine::Event<>& RemoteConfigUpdated() { return state().updated; }
const std::string& RemoteConfigContent() { return state().remoteConfig; }
bool Initialized() { return state().initialized; }
const std::vector<SentEvent>& Sent() { return state().sent; }

std::string EventFilePath() {
    const std::string& dataPath = platform::App().dataPath;
    return dataPath.empty() ? std::string() : platform::JoinPath({dataPath, "analytics.jsonl"});
}

void Reset() {
    State& s = state();
    s.initialized = false;
    s.warnedNoFile = false;
    s.remoteConfig.clear();
    s.sent.clear();
    s.updated.Clear();
}

}  // namespace engine::analytics
