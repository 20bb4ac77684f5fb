// The game's scenes, registered with the engine by name.
#pragma once

#include "engine/core/core.h"

namespace game {

inline constexpr const char* kSceneInit = "Init";
inline constexpr const char* kSceneLevel = "LevelTexture";

void RegisterScenes(engine::Engine& engine);

}  // namespace game
