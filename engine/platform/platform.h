// engine/platform — what the game needs from the machine it runs on: which platform this
// is and where its data lives, files and folders, the local clock, and the outside
// services (analytics with remote configuration, marketing attribution, haptics).
//
// The services are local stand-ins for now: analytics writes JSON lines into the data
// folder, attribution and haptics only record what was asked. Nothing here throws,
// blocks or waits for a network; every failure is a false return or a log line.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace engine::platform {

// One table of platform codes. The game's checks for "the editor" (code 0) apply to our
// desktop editor mode.
enum class Platform : int { DesktopEditor = 0, DesktopPlayer = 1, Browser = 2, Android = 3, IPhone = 4, Unknown = 99 };
// Where a platform keeps the save file: desktop under the project data folder, phone
// (the browser included) under the persistent data folder.
enum class PlatformGroup { Desktop, Phone, None };

PlatformGroup GroupOf(Platform p);
// The option spelling: "desktop-editor", "desktop", "browser", "android", "ios", "unknown".
const char* PlatformName(Platform p);
// Reads a --platform option; the spellings of PlatformName. False (out untouched) otherwise.
bool ParsePlatform(std::string_view text, Platform& out);

struct AppInfo {
    Platform platform = Platform::DesktopPlayer;
    bool isEditor = false;
    bool isMobile = false;
    std::string dataPath;            // the "project data folder"; empty: none (nothing is written)
    std::string persistentDataPath;  // phones and the browser keep the save file here
    std::string productName = "Prism Run";
    std::string version;             // the build's version (PRISM_VERSION)
};

// Process-wide. The program fills it at start-up (see docs/platform.md); the browser
// build starts as Platform::Browser.
AppInfo& App();
// Back to what the process started with (tests).
void ResetApp();

// $XDG_DATA_HOME/prismrun (absolute values only), else $HOME/.local/share/prismrun,
// else ./prismrun-data.
std::string DefaultDataDir();
char DirectorySeparator();
// Joins with the separator; empty parts are skipped and no separator is doubled.
std::string JoinPath(std::initializer_list<std::string_view> parts);

// --- files and folders ---
bool PathExists(const std::string& path);        // anything at all: file, folder, link
bool DirectoryExists(const std::string& path);
bool CreateDirectory(const std::string& path);   // one level; true if it exists afterwards
bool CreateDirectories(const std::string& path); // all levels; true if it exists afterwards
bool FileExists(const std::string& path);        // a regular file
bool ReadFile(const std::string& path, std::vector<unsigned char>& out);
bool ReadTextFile(const std::string& path, std::string& out);
// Atomic: a temporary file beside the target is written, flushed to the device (fsync)
// and renamed over the target, so a crash leaves either the old file or the new one.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size);
bool AppendTextFile(const std::string& path, std::string_view text);
// Replaces an existing target (POSIX rename); callers that must not lose one check first.
bool RenameFile(const std::string& from, const std::string& to);

struct LocalDateTime {
    int year, month, day, hour, minute, second;
};
LocalDateTime Now();

// The attribution API key build setting (PRISM_ATTRIBUTION_KEY). Never log it.
const char* AttributionApiKey();
// 32 upper-case letters and digits.
bool IsWellFormedAttributionKey(std::string_view key);

}  // namespace engine::platform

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

namespace engine::attribution {

// Obtains the client for a key (checked for form; the key itself is never logged or kept).
void Obtain(std::string_view apiKey);
void OptIn();
// Connects an obtained client; logs "Attribution connected".
void Connect();
bool Connected();
bool OptedIn();
int ObtainCount();
void Reset();

}  // namespace engine::attribution

namespace engine::haptics {

// Pulses are recorded (the window and browser backends will play them). Nothing is logged.
enum class Pulse { Pop, Peek, Nope, Vibrate, Cancel };
void Initialize();
void Cancel();
void Pop();
void Peek();
void Nope();
void Vibrate(int milliseconds);
bool Initialized();
// The most recent pulses, oldest first; long runs keep only the last few thousand.
const std::vector<Pulse>& Recorded();
int LastVibrationMilliseconds();
void Reset();

}  // namespace engine::haptics
