// The game's settings and progress for the whole process, and the save file that keeps
// them between runs.
#pragma once

#include <cstdint>
#include <string>

namespace game {

class GameData {
public:
    enum class CameraType { main = 0, game = 1, bonusSpaceship = 2, levelComplete = 3 };

    inline static bool init = true;  // the one-time boot initialisation is still to run
    inline static int32_t build = 0;
    inline static std::string saveFilePath;  // empty: no persistence on this platform
    inline static int32_t gifNumber = 0;
    inline static int32_t screenshotNumber = 0;
    inline static int32_t screenshotResolution = 0;
    inline static int32_t screenShake = 0;
    inline static bool vibrationsActive = false;
    inline static bool soundsActive = false;
    inline static int32_t musicVolume = 0;
    inline static int32_t sfxVolume = 0;
    inline static float playTime = 0.0f;
    inline static int32_t level = 0;
    inline static bool noAdsPurchased = false;

    // Writes the settings to saveFilePath (atomically: an interrupted save keeps the old file).
    static void SaveGameData();
    // Reads the save file, or starts a new game, and writes the file back in this build's
    // form. A file that is not a readable record is moved aside, never overwritten.
    static void LoadGameData();

    // Public rather than private so that the developer menu and the tests can reach them;
    // the game flow itself only calls Save and Load.
    static void NewGameData();
    static void CheckDirectories();

    // The save file path for App().platform: desktop data folder/User/Data/savedata.dat,
    // phone persistent data folder/Data/savedata.dat. Empty (and silent) for an unknown
    // platform; empty with a warning when the platform's data folder is not set.
    static std::string SaveFilePathForPlatform();

    // "mm : ss.fff", each part at least that many digits.
    static std::string ReturnTime(float newTime);
    // Group separator every three digits, at least two digits. The separator is the comma
    // whatever the machine's language (the invariant culture): scores look the same everywhere.
    static std::string ReturnIntWithCommasStringFormat(int intValue);

    // Every field back to its zero value and init true, as in a new process (tests).
    static void ResetToProcessStart();

    // A designer's own picture is played (--level-file): rounds advance the level as
    // usual, but the save keeps the level it was loaded with.
    inline static bool keepSavedLevel = false;

private:
    // A broken save file that could not be moved aside: it is left alone and not overwritten.
    inline static std::string keptBrokenFile_;
    inline static int32_t loadedLevel_ = 0;  // what keepSavedLevel keeps
};

}  // namespace game
