// engine/platform/machine.h — the machine the game runs on: which platform this is and
// where its data lives, files and folders, the local clock, and the build's attribution key.
//
// APP AND FOLDERS
// App() is process-wide: the program fills it at start-up (docs/platform.md) and tests
// put it back with ResetApp(). An empty data folder means nothing is written there.
//
// FILES
// Nothing throws; every failure is a false return, a status or an empty result, with the
// reason where one is asked for. A write that replaces a file is atomic (WriteFileAtomic:
// the old file or the new one survives a crash, never a broken one). Files that come from
// outside are read with a size limit (the ...AtMost calls) and may be checked to stay in
// their folder (ResolvesInside). Only regular files are read, and no open ever waits (a FIFO
// is a failure, not a hang); the data folder's own files are opened without following links
// and temporary files are always new ones. A program's outputs that are not regular files (a
// device, a pipe, /dev/stdout) are written in place, never replaced (WriteOutputFile,
// OutputStream). FileChanges() counts completed changes, so a backend that
// keeps files in memory (the browser) knows when to copy them out. Tests can make a step
// of an atomic write fail as a full disk would (InjectWriteFault).
//
// CLOCK
// Now() and UnixTimeNow() read the machine's clock unless a test or tool fixed it
// (SetClockOverride); both follow the override.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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
// Only regular files are read, and opening never waits (a FIFO or a device is a failure, not
// a hang). A file of the data folder itself is read with Links::Refuse: a link there is not
// followed. On a failure errno says why (EINVAL: not a regular file).
enum class Links { Follow, Refuse };
bool ReadFile(const std::string& path, std::vector<unsigned char>& out);
bool ReadTextFile(const std::string& path, std::string& out);
// For files from outside, whose size is not ours to trust: reads the file only if it holds
// at most `limit` bytes, and never more than limit + 1 bytes of it (a huge or sparse file
// costs nothing). `out` is empty unless the result is Ok.
enum class ReadStatus { Ok, Failed, TooLarge };
ReadStatus ReadFileAtMost(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                          Links links = Links::Follow);
ReadStatus ReadTextFileAtMost(const std::string& path, std::size_t limit, std::string& out, Links links = Links::Follow);
// Atomic: a temporary file beside the target (<path>.tmp.<process id>, always a new file:
// whatever sat at that name is removed, never written through) is written, flushed
// to the device (fsync) and renamed over the target, and the folder is synced, so a crash
// or a full disk leaves either the old file or the new one, never a broken one. On false,
// `whyNot` (if given) says what failed, e.g. "no space left on device"; no temporary file
// is left behind. A false after the rename (the folder sync) means the new file is in
// place but may not survive a power cut.
bool WriteFileAtomic(const std::string& path, const void* data, std::size_t size, std::string* whyNot = nullptr);
// Removes the temporary files WriteFileAtomic left beside `path` when a process died in
// the middle of a save: anything but a folder named <path>.tmp.<digits> whose process is
// gone (or is this one, which is not saving while it calls this); a link is removed, not
// followed. Nothing else is touched.
// Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& path);
// Appends to a regular file of the data folder (created if missing): a link or a FIFO there
// is refused, and a write cut short is taken back, so the file holds whole lines or none.
bool AppendTextFile(const std::string& path, std::string_view text);
// For a program's outputs (a recording, a WAV), whose path the user names: a new or regular
// file is written atomically; a device, a pipe or a link (/dev/stdout) is written in place,
// never renamed over. A pipe nobody reads is refused at once instead of waited on.
bool WriteOutputFile(const std::string& path, const void* data, std::size_t size, std::string* whyNot = nullptr);
// A program's output written as it is made, so a long one is never held in memory whole
// (a WAV of hours of play). The same rules as WriteOutputFile: a new or regular file is
// written to a new temporary file beside it and renamed over it by Commit (the old file
// stays until then, and if anything fails); a device, a pipe or a link is written in place.
class OutputStream {
public:
    OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream() { Abandon(); }
    bool Open(const std::string& path, std::string* whyNot = nullptr);
    bool Write(const void* data, std::size_t size);
    // Rewrites bytes already written (a header's sizes); only where the output can seek.
    bool WriteAt(uint64_t offset, const void* data, std::size_t size);
    bool seekable() const { return seekable_; }
    bool isOpen() const { return fd_ >= 0; }
    // Flushes and puts the file in place; false (with the reason) on any earlier failure too.
    bool Commit(std::string* whyNot = nullptr);
    // Closes without putting anything in place; the temporary file is removed.
    void Abandon();

private:
    int fd_ = -1;
    bool seekable_ = false;
    bool failed_ = false;
    int error_ = 0;
    std::string path_, temp_;  // temp_ empty: written in place
};
// Asked before a run, so that an output that cannot be written is refused before the run,
// not after it: the path's folder exists and is writable, and the path is not a folder.
bool OutputPathWritable(const std::string& path, std::string* whyNot = nullptr);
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
// The next `count` reads of a file fail with `error` (EIO), as a bad disk would.
void InjectReadFault(int error, int count = 1);
// Clears the read fault too.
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
