// The game's scenes, registered with the engine by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/core.h"
#include "game/common/SceneNames.h"

namespace game {

class LevelFile;

// How "LevelTexture" builds its tunnel. The shipped scene uses the generator; designers
// and tests pick another mode (prismrun-sim --level-mode).
enum class LevelMode { Generator, Image, Placed };
bool ParseLevelMode(std::string_view text, LevelMode& out);
const char* LevelModeName(LevelMode mode);

struct SceneSettings {
    LevelMode levelMode = LevelMode::Generator;
    std::string assetsDir;  // empty: the folder the build points at
    // Set: the image mode plays this picture (a designer's own file) instead of the level
    // list's, whatever the level number; its latest good picture at each scene load.
    std::shared_ptr<const LevelFile> levelFile;
};

void RegisterScenes(engine::Engine& engine, const SceneSettings& settings = {});

}  // namespace game
