// A fresh engine and a fresh process state for game-level tests: statics reset, the
// platform services cleared, the log silenced, a temporary data folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/core.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"
#include "game/flow/GameData.h"
#include "game/scenes/Scenes.h"

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Resets everything a new process would start with.
void ResetProcessState(const std::string& dataDir);

class GameTest : public ::testing::Test {
protected:
    GameTest() { ResetProcessState(dir.path()); }
    // Runs frames of dt until `seconds` of frame time have passed.
    void Run(double seconds, float dt = 1.0f / 60.0f);
    void Frames(int n, float dt = 1.0f / 60.0f);
    // Loads the level scene at `level`, its levels built in `mode`, and runs `frames`
    // frames of 1/60 s (the level is built on the first).
    void LoadLevelScene(int level, game::LevelMode mode, int frames);

    TempDir dir;
    engine::Engine engine;
};

}  // namespace testing_support
