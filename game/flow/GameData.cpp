#include "game/flow/GameData.h"

#include <cmath>
#include <cstdio>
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

void GameData::SaveGameData() {
    // While a designer's own picture plays, the file keeps the level it was loaded with;
    // the rounds' level number goes on as usual once the save is written.
    struct PlayedLevel {
        int32_t roundLevel = level;
        ~PlayedLevel() { level = roundLevel; }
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
    DataZentrik record;
    record.build = build;
    record.gifNumber = gifNumber;
    record.screenshotNumber = screenshotNumber;
    record.screenshotResolution = screenshotResolution;
    record.screenShake = screenShake;
    record.vibrationsActive = vibrationsActive;
    record.soundsActive = soundsActive;
    record.musicVolume = musicVolume;
    record.sfxVolume = sfxVolume;
    record.playTime = playTime;
    record.level = level;
    record.noAdsPurchased = noAdsPurchased;
    const std::vector<unsigned char> bytes = DataZentrik::Encode(record);
    std::string whyNot;
    if (!platform::WriteFileAtomic(saveFilePath, bytes.data(), bytes.size(), &whyNot)) {
        engine::log::Error("Save file cannot be written: " + saveFilePath + " (" + whyNot + ")");
    }
}

void GameData::LoadGameData() {
    CheckDirectories();
    // Saves cut short by a crash or a kill leave their temporary files; no save is running yet.
    if (!saveFilePath.empty()) platform::RemoveStaleTemporaryFiles(saveFilePath);
    if (!saveFilePath.empty() && platform::FileExists(saveFilePath)) {
        std::vector<unsigned char> bytes;
        DataZentrik record;
        const char* problem = nullptr;
        // A huge or sparse file is refused without reading it.
        const platform::ReadStatus read = platform::ReadFileAtMost(saveFilePath, kMaxSaveFileBytes, bytes);
        if (read == platform::ReadStatus::TooLarge) {
            problem = "too large for a save record";
        } else if (read != platform::ReadStatus::Ok) {
            problem = "cannot be read";
        } else {
            const DataZentrik::DecodeResult result = DataZentrik::Decode(bytes, record);
            if (result != DataZentrik::DecodeResult::Ok) problem = DataZentrik::DecodeResultText(result);
        }
        if (!problem) {
            // The record's build is not taken over: the next save writes the running build.
            gifNumber = record.gifNumber;
            screenshotNumber = record.screenshotNumber;
            screenshotResolution = record.screenshotResolution;
            screenShake = record.screenShake;
            vibrationsActive = record.vibrationsActive;
            soundsActive = record.soundsActive;
            musicVolume = record.musicVolume;
            sfxVolume = record.sfxVolume;
            playTime = record.playTime;
            level = record.level;
            noAdsPurchased = record.noAdsPurchased;
        } else {
            // Keep the unreadable file for inspection or recovery instead of saving over it.
            const std::string aside = platform::MoveAside(saveFilePath);
            if (!aside.empty()) {
                engine::log::Warning("Save file " + saveFilePath + " is unusable (" + problem + "); moved to " + aside +
                                     ", starting a new game");
            } else {
                keptBrokenFile_ = saveFilePath;
                engine::log::Error("Save file " + saveFilePath + " is unusable (" + problem +
                                   ") and cannot be moved aside; starting a new game without saving");
            }
            NewGameData();
        }
    } else {
        NewGameData();
    }
    loadedLevel_ = level;
    SaveGameData();
}

void GameData::NewGameData() {
    CheckDirectories();
    gifNumber = 0;
    screenshotNumber = 0;
    screenshotResolution = 2;
    screenShake = 10;
    vibrationsActive = true;
    soundsActive = true;
    musicVolume = 0;
    sfxVolume = 0;
    playTime = 0.0f;
    level = 0;
    noAdsPurchased = false;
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
    build = 0;
    saveFilePath.clear();
    gifNumber = 0;
    screenshotNumber = 0;
    screenshotResolution = 0;
    screenShake = 0;
    vibrationsActive = false;
    soundsActive = false;
    musicVolume = 0;
    sfxVolume = 0;
    playTime = 0.0f;
    level = 0;
    noAdsPurchased = false;
    keptBrokenFile_.clear();
    keepSavedLevel = false;
    loadedLevel_ = 0;
}

}  // namespace game
