// engine/platform — what the game needs from the machine it runs on: which platform this
// is and where its data lives, files and folders, the local clock, and the outside
// services (analytics with remote configuration, marketing attribution, haptics).
//
// The services are local stand-ins for now: analytics writes JSON lines into the data
// folder, attribution and haptics only record what was asked, local notifications keep
// their schedule in the persistent data folder and show nothing. The key-value store is
// a small file in the persistent data folder. Nothing here throws, blocks or waits for a
// network; every failure is a false return or a log line.
#pragma once

#include <cstddef>
#include <cstdint>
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
// True when `path` exists and, with every link resolved, lies below `folder`: files
// from outside must not lead out of the folder they belong in.
bool ResolvesInside(const std::string& path, const std::string& folder);
bool ReadFile(const std::string& path, std::vector<unsigned char>& out);
bool ReadTextFile(const std::string& path, std::string& out);
// For files from outside, whose size is not ours to trust: reads the file only if it holds
// at most `limit` bytes, and never more than limit + 1 bytes of it (a huge or sparse file
// costs nothing). `out` is empty unless the result is Ok.
enum class ReadStatus { Ok, Failed, TooLarge };
ReadStatus ReadFileAtMost(const std::string& path, std::size_t limit, std::vector<unsigned char>& out);
ReadStatus ReadTextFileAtMost(const std::string& path, std::size_t limit, std::string& out);
// Atomic: a temporary file beside the target (<path>.tmp.<process id>) is written, flushed
// to the device (fsync) and renamed over the target, and the folder is synced, so a crash
// or a full disk leaves either the old file or the new one, never a broken one. On false,
// `whyNot` (if given) says what failed, e.g. "no space left on device"; no temporary file
// is left behind. A false after the rename (the folder sync) means the new file is in
// place but may not survive a power cut.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* whyNot = nullptr);
// Removes the temporary files WriteFileAtomic left beside `path` when a process died in
// the middle of a save: regular files named <path>.tmp.<digits> whose process is gone (or
// is this one, which is not saving while it calls this). Nothing else is touched.
// Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& path);
bool AppendTextFile(const std::string& path, std::string_view text);
// How many writes, appends, renames, removed temporaries and new folders have completed in this process. A
// backend whose files live in memory and are copied to real storage (the browser) copies
// them out when this moves.
uint64_t FileChanges();
// Replaces an existing target (POSIX rename); callers that must not lose one check first.
bool RenameFile(const std::string& from, const std::string& to);
// The size of a regular file, so a caller can refuse a huge one before reading it.
bool FileSize(const std::string& path, std::size_t& out);
// Keeps an unreadable file for inspection instead of letting it be overwritten: renames it
// to the first free name among file.bad, file.bad.1, ... Returns the new name, or empty
// when it could not be moved.
std::string MoveAside(const std::string& file);

// --- fault injection, for tests ---
// Makes a step of WriteFileAtomic fail as a full or failing disk would, so that tests can
// show what the callers do then. Write is a short write: half the bytes reach the
// temporary file, then the error.
enum class WriteStep { CreateTemporary, Write, Flush, Rename, SyncFolder };
// The next `count` times the step is reached, it fails with `error` (an errno value such
// as ENOSPC or EIO).
void InjectWriteFault(WriteStep step, int error, int count = 1);
void ClearWriteFaults();

struct LocalDateTime {
    int year, month, day, hour, minute, second;
};
LocalDateTime Now();
// Seconds since 1970 (UTC), from the machine's clock or the test override.
int64_t UnixTimeNow();
// Tests and tools fix the clock at a time; Now() follows it too.
void SetClockOverride(int64_t unixSeconds);
void ClearClockOverride();
// "YYYY-MM-DDTHH:MM:SS" in local time.
std::string FormatLocalTime(int64_t unixSeconds);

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

// Pulses are recorded, and handed to the player a backend sets (the browser's vibration
// motor). Nothing is logged. The player is called on the frame's thread, inside the
// haptic call; the pattern it gets lives in the haptics module and is only lent.
enum class Pulse { Pop, Peek, Nope, Vibrate, Cancel };
// A pulse as motor times in milliseconds, on and off in turn (navigator.vibrate's form);
// Cancel is a single 0, which stops the motor.
struct Pattern {
    const int* milliseconds = nullptr;
    int count = 0;
};
using Player = void (*)(Pulse pulse, Pattern pattern);
// nullptr: pulses are only recorded.
void SetPlayer(Player player);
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

namespace engine::keyvalue {

// Integers under text keys, kept in <persistentDataPath>/keyvalue.txt. The file is read on
// first use (and again when the persistent data folder changes) and written atomically on
// every change. A damaged file gives a warning and an empty store and is moved aside;
// one that cannot be moved aside is left alone and the store lives in memory only.
// Without a persistent data folder the store lives in memory only.
int32_t GetInt(std::string_view key, int32_t defaultValue);
void SetInt(std::string_view key, int32_t value);
bool HasKey(std::string_view key);
// The file behind the store, empty without a persistent data folder.
std::string FilePath();
// Forgets what is in memory, as in a new process: the next call reads the file again.
void Reset();

}  // namespace engine::keyvalue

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
