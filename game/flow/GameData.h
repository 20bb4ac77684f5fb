// The game's settings and progress for the whole process, and the save file that keeps
// them between runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/flow/DataZentrik.h"

namespace game {

class GameData {
public:
    enum class CameraType { main = 0, game = 1, bonusSpaceship = 2, levelComplete = 3 };

    inline static bool init = true;  // the one-time boot initialisation is still to run
    inline static std::string saveFilePath;  // empty: no persistence on this platform
    // One static per field of the save record, of the same name and type (build,
    // gifNumber, ..., level, noAdsPurchased): see PRISM_SAVE_RECORD_FIELDS.
#define PRISM_GAME_DATA_STATIC(type, name, ...) inline static type name = type{};
    PRISM_SAVE_RECORD_FIELDS(PRISM_GAME_DATA_STATIC, PRISM_GAME_DATA_STATIC)
#undef PRISM_GAME_DATA_STATIC

    // Writes the settings to saveFilePath (atomically: an interrupted save keeps the old file).
    // The file is read again first: what another copy of the game saved meanwhile is kept
    // (see SaveMerge), so two processes on one data folder never put progress back.
    static void SaveGameData();
    // Reads the save file, or starts a new game, and writes the file back in this build's
    // form. A file read whole that does not decode (or a link, a FIFO, a device at that
    // name) is moved aside with a warning, never overwritten; one that cannot be read (a read
    // error, no permission) is left where it is, and this process plays without saving.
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
    // Moves the file at saveFilePath aside with a warning ending in `then`; false (and the
    // file kept, not written over) when it cannot be moved.
    static bool SetAsideUnusable(const std::string& problem, const char* then);
    static void KeepUnreadable(const std::string& problem);

    // A save file that could not be read or moved aside: it is left alone and not overwritten.
    inline static std::string keptBrokenFile_;
    // The record this process last read from or wrote to the file: the base of the merge.
    inline static std::optional<DataZentrik> lastOnDisk_;
    inline static int32_t loadedLevel_ = 0;  // what keepSavedLevel keeps
};

}  // namespace game
