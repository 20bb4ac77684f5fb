/*
 * Prepares a process for running levels with no player, picks the image level with the most
 * sections, and starts a level scene in one call.
 */
#include "game/scenes/LevelProbe.h"

#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/flow/GameData.h"
#include "game/level/LevelData.h"

namespace game::probe {

void QuietProcess() {
    engine::log::SetEcho(false);
    engine::log::SetMemoryLimit(1000);
    GameData::ResetToProcessStart();
    engine::platform::App().dataPath = (std::filesystem::temp_directory_path() / "prismrun-probe").string();
    engine::audio::Open(engine::audio::Output::Null);
}

int LongestImageLevel() {
    // Loaded and scanned once per process; later calls return the stored index.
    static const int longest = [] {
        const LevelData data = LevelData::Load(LevelData::DefaultAssetsDir());
        int best = 0;
        // Starts below zero so that a loaded level with no sections still counts. On a tie the
        // earlier level stays, as the comparison is strict.
        int most = -1;
        for (std::size_t i = 0; i < data.levels.size(); ++i) {
            // An entry that failed to load is null.
            if (data.levels[i] && SectionCount(*data.levels[i]) > most) {
                most = SectionCount(*data.levels[i]);
                best = static_cast<int>(i);
            }
        }
        return best;
    }();
    return longest;
}

void LoadLevelScene(engine::Engine& e, LevelMode mode, int level) {
    GameData::level = level;
    SceneSettings settings;
    settings.levelMode = mode;
    RegisterScenes(e, settings);
    e.LoadScene(kSceneLevel);
    e.Step(1.0f / 60.0f);
}

}  // namespace game::probe
