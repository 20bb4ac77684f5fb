// The game's scenes, registered with the engine by name.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/core.h"
#include "game/common/SceneNames.h"

namespace game {

// How "LevelTexture" builds its tunnel. The shipped scene uses the generator; designers
// and tests pick another mode (prismrun-sim --level-mode).
enum class LevelMode { Generator, Image, Placed };
bool ParseLevelMode(std::string_view text, LevelMode& out);
const char* LevelModeName(LevelMode mode);

struct SceneSettings {
    LevelMode levelMode = LevelMode::Generator;
    std::string assetsDir;  // empty: the folder the build points at
};

void RegisterScenes(engine::Engine& engine, const SceneSettings& settings = {});

}  // namespace game
