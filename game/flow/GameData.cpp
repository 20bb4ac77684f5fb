#include "game/flow/GameData.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/flow/DataZentrik.h"

namespace game {
namespace {

namespace platform = engine::platform;

// Far more than any record (a later format may grow), far less than memory.
constexpr std::size_t kMaxSaveFileBytes = 4096;

// Creates the folder if missing; a failure is reported, the game goes on without it.
void EnsureFolder(const std::string& path) {
    if (platform::DirectoryExists(path)) return;
    if (!platform::CreateDirectory(path)) engine::log::Warning("Folder cannot be created: " + path);
}

// A non-finite time prints as zero; huge ones are held where the integer parts stay exact.
double SaneSeconds(float t) {
    if (!std::isfinite(t)) return 0.0;
    constexpr double kLimit = 1e15;
    const double d = t;
    return d > kLimit ? kLimit : (d < -kLimit ? -kLimit : d);
}

// Custom numeric format "0…0": the sign, then at least `digits` digits.
std::string Padded(long long value, int digits) {
    char buffer[32];
    const unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    std::snprintf(buffer, sizeof buffer, "%s%0*llu", value < 0 ? "-" : "", digits, magnitude);
    return buffer;
}

}  // namespace

std::string GameData::SaveFilePathForPlatform() {
    const platform::AppInfo& app = platform::App();
    switch (platform::GroupOf(app.platform)) {
        case platform::PlatformGroup::Desktop:
            if (app.dataPath.empty()) break;
            return platform::JoinPath({app.dataPath, "User", "Data", "savedata.dat"});
        case platform::PlatformGroup::Phone:
            if (app.persistentDataPath.empty()) break;
            return platform::JoinPath({app.persistentDataPath, "Data", "savedata.dat"});
        case platform::PlatformGroup::None: return {};
    }
    // Never fall back to the working folder: without a data folder nothing is written.
    engine::log::Warning("No data folder set: progress is not saved");
    return {};
}

void GameData::CheckDirectories() {
    const platform::AppInfo& app = platform::App();
    switch (platform::GroupOf(app.platform)) {
        case platform::PlatformGroup::Desktop: {
            if (app.dataPath.empty()) return;
            // The data folder itself may be new (a fresh --data-dir); the game's folders go inside it.
            if (!platform::CreateDirectories(app.dataPath)) {
                engine::log::Warning("Folder cannot be created: " + app.dataPath);
                return;
            }
            EnsureFolder(platform::JoinPath({app.dataPath, "User"}));
            EnsureFolder(platform::JoinPath({app.dataPath, "User", "Data"}));
            EnsureFolder(platform::JoinPath({app.dataPath, "User", "Screenshots"}));
            return;
        }
        case platform::PlatformGroup::Phone:
            if (app.persistentDataPath.empty()) return;
            if (!platform::CreateDirectories(app.persistentDataPath)) {
                engine::log::Warning("Folder cannot be created: " + app.persistentDataPath);
                return;
            }
            EnsureFolder(platform::JoinPath({app.persistentDataPath, "Data"}));
            return;
        case platform::PlatformGroup::None: break;
    }
    engine::log::Error("Platform not found");
}

namespace {

// What is at the save path, read without following a link and without waiting on a FIFO.
struct SaveOnDisk {
    enum class Kind { Missing, Record, Unreadable, Unusable } kind = Kind::Missing;
    DataZentrik record;
    std::string problem;  // why it is unreadable or unusable
};

SaveOnDisk ReadSaveFile(const std::string& path) {
    SaveOnDisk disk;
    if (path.empty() || !platform::PathExists(path)) return disk;
    std::vector<unsigned char> bytes;
    // A huge or sparse file is refused without reading it.
    switch (platform::ReadFileAtMost(path, kMaxSaveFileBytes, bytes, platform::Links::Refuse)) {
        case platform::ReadStatus::TooLarge:
            disk.kind = SaveOnDisk::Kind::Unusable;
            disk.problem = "too large for a save record";
            return disk;
        case platform::ReadStatus::Failed: {
            const int error = errno;
            if (error == ENOENT) return disk;  // gone since: another copy of the game moved it
            // Only a file that was read whole and does not decode is damaged. One that cannot
            // be read (a bad sector, no permission) may hold good progress: it is left alone.
            const bool notAFile = error == ELOOP || error == EINVAL;
            disk.kind = notAFile ? SaveOnDisk::Kind::Unusable : SaveOnDisk::Kind::Unreadable;
            disk.problem = error == ELOOP ? "a link, not followed" : (error == EINVAL ? "not a regular file" : std::strerror(error));
            return disk;
        }
        case platform::ReadStatus::Ok: break;
    }
    const DataZentrik::DecodeResult result = DataZentrik::Decode(bytes, disk.record);
    if (result == DataZentrik::DecodeResult::Ok) {
        disk.kind = SaveOnDisk::Kind::Record;
    } else {
        disk.kind = SaveOnDisk::Kind::Unusable;
        disk.problem = DataZentrik::DecodeResultText(result);
    }
    return disk;
}

// A field another process changed since this one last read or wrote the file: a value left
// alone here takes the other's, this process's own change wins (the developer menu's jump
// back to an earlier level still saves), and progress both moved forward keeps the furthest.
template <class T>
T Merged(SaveMerge merge, const T& ours, const T& base, const T& theirs) {
    if (ours == base) return theirs;
    if (theirs == base) return ours;
    if (merge == SaveMerge::Progress && base < ours && ours < theirs) return theirs;
    return ours;
}

}  // namespace

bool GameData::SetAsideUnusable(const std::string& problem, const char* then) {
    const std::string aside = platform::MoveAside(saveFilePath);
    if (!aside.empty()) {
        engine::log::Warning("Save file " + saveFilePath + " is unusable (" + problem + "); moved to " + aside + ", " + then);
        return true;
    }
    // Another copy of the game may have moved it a moment ago: then nothing is left to keep.
    if (!platform::PathExists(saveFilePath)) return true;
    keptBrokenFile_ = saveFilePath;
    engine::log::Error("Save file " + saveFilePath + " is unusable (" + problem +
                       ") and cannot be moved aside; starting a new game without saving");
    return false;
}

void GameData::KeepUnreadable(const std::string& problem) {
    keptBrokenFile_ = saveFilePath;
    engine::log::Error("Save file " + saveFilePath + " cannot be read (" + problem +
                       "); it is left as it is and progress is not saved");
}

void GameData::SaveGameData() {
    // While a designer's own picture plays, the file keeps the level it was loaded with;
    // the rounds' level number goes on as usual once the save is written.
    // (Only then: otherwise the level stays what the merge with another writer made it.)
    struct PlayedLevel {
        bool keep = keepSavedLevel;
        int32_t roundLevel = level;
        ~PlayedLevel() {
            if (keep) level = roundLevel;
        }
    } played;
    if (keepSavedLevel) level = loadedLevel_;
    CheckDirectories();
    if (saveFilePath.empty()) {
        engine::log::Error("Platform save file path not found");
        return;
    }
    if (!keptBrokenFile_.empty() && keptBrokenFile_ == saveFilePath) {
        engine::log::Error("Save file " + saveFilePath + " is kept as it was found: progress is not saved");
        return;
    }
    // Another copy of the game on the same data folder may have saved since this one read
    // the file: what it moved on is kept, not written back over.
    if (lastOnDisk_) {
        const SaveOnDisk disk = ReadSaveFile(saveFilePath);
        if (disk.kind == SaveOnDisk::Kind::Unreadable) {
            KeepUnreadable(disk.problem);
            return;
        }
        if (disk.kind == SaveOnDisk::Kind::Unusable && !SetAsideUnusable(disk.problem, "saving this game")) return;
        if (disk.kind == SaveOnDisk::Kind::Record) {
            const DataZentrik& base = *lastOnDisk_;
#define PRISM_KEEP_RUNNING(type, name)
#define PRISM_MERGE_FIELD(type, name, newGame, merge) name = Merged(SaveMerge::merge, name, base.name, disk.record.name);
            PRISM_SAVE_RECORD_FIELDS(PRISM_KEEP_RUNNING, PRISM_MERGE_FIELD)
#undef PRISM_MERGE_FIELD
#undef PRISM_KEEP_RUNNING
        }
    }
    DataZentrik record;
#define PRISM_INTO_RECORD(type, name, ...) record.name = name;
    PRISM_SAVE_RECORD_FIELDS(PRISM_INTO_RECORD, PRISM_INTO_RECORD)
#undef PRISM_INTO_RECORD
    const std::vector<unsigned char> bytes = DataZentrik::Encode(record);
    std::string whyNot;
    if (!platform::WriteFileAtomic(saveFilePath, bytes.data(), bytes.size(), &whyNot)) {
        engine::log::Error("Save file cannot be written: " + saveFilePath + " (" + whyNot + ")");
        return;
    }
    lastOnDisk_ = record;
}

void GameData::LoadGameData() {
    CheckDirectories();
    lastOnDisk_.reset();
    // Saves cut short by a crash or a kill leave their temporary files; no save is running yet.
    if (!saveFilePath.empty()) platform::RemoveStaleTemporaryFiles(saveFilePath);
    const SaveOnDisk disk = ReadSaveFile(saveFilePath);
    switch (disk.kind) {
        case SaveOnDisk::Kind::Record:
            // The record's build is not taken over: the next save writes the running build.
#define PRISM_KEEP_RUNNING(type, name)
#define PRISM_FROM_RECORD(type, name, ...) name = disk.record.name;
            PRISM_SAVE_RECORD_FIELDS(PRISM_KEEP_RUNNING, PRISM_FROM_RECORD)
#undef PRISM_FROM_RECORD
#undef PRISM_KEEP_RUNNING
            lastOnDisk_ = disk.record;
            break;
        case SaveOnDisk::Kind::Unreadable:
            KeepUnreadable(disk.problem);
            NewGameData();
            break;
        case SaveOnDisk::Kind::Unusable:
            // Kept for inspection or recovery instead of saved over.
            SetAsideUnusable(disk.problem, "starting a new game");
            NewGameData();
            break;
        case SaveOnDisk::Kind::Missing: NewGameData(); break;
    }
    loadedLevel_ = level;
    SaveGameData();
}

void GameData::NewGameData() {
    CheckDirectories();
    // The running build is not the player's: a new game leaves it alone.
#define PRISM_KEEP_RUNNING(type, name)
#define PRISM_NEW_GAME_VALUE(type, name, newGame, ...) name = newGame;
    PRISM_SAVE_RECORD_FIELDS(PRISM_KEEP_RUNNING, PRISM_NEW_GAME_VALUE)
#undef PRISM_NEW_GAME_VALUE
#undef PRISM_KEEP_RUNNING
}

std::string GameData::ReturnTime(float newTime) {
    // In double so that the parts are those of the float's exact value.
    const double t = SaneSeconds(newTime);
    const auto minutes = static_cast<long long>(std::trunc(t / 60.0));
    const auto seconds = static_cast<long long>(std::trunc(std::fmod(t, 60.0)));
    // The milliseconds come from the float product: 0.7f is not exactly 0.7, but 0.7f * 1000
    // rounds to exactly 700 in single precision, where the double product gives 699.99...
    // From 2^24 ms (4.6 hours) on, a float's steps are whole milliseconds or more, so the
    // product would only add rounding: there the float's exact value in double serves, which
    // keeps the 64-bit range of long play times.
    const float product = newTime * 1000.0f;
    const double ms = std::fabs(product) < 16777216.0f ? static_cast<double>(product) : t * 1000.0;
    const long long milliseconds = static_cast<long long>(std::trunc(ms)) % 1000;  // sign of the dividend
    return Padded(minutes, 2) + " : " + Padded(seconds, 2) + "." + Padded(milliseconds, 3);
}

std::string GameData::ReturnIntWithCommasStringFormat(int intValue) {
    const long long value = intValue;  // INT_MIN has no int magnitude
    std::string digits = Padded(value < 0 ? -value : value, 2);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

void GameData::ResetToProcessStart() {
    init = true;
    saveFilePath.clear();
#define PRISM_ZERO_VALUE(type, name, ...) name = type{};
    PRISM_SAVE_RECORD_FIELDS(PRISM_ZERO_VALUE, PRISM_ZERO_VALUE)
#undef PRISM_ZERO_VALUE
    keptBrokenFile_.clear();
    lastOnDisk_.reset();
    keepSavedLevel = false;
    loadedLevel_ = 0;
}

}  // namespace game
