// The names of the game's two scenes: the boot and the game. Loading and comparing them
// is done everywhere; registering them is the scene assembly's (scenes/Scenes.h).
#pragma once

namespace game {

inline constexpr const char* kSceneInit = "Init";
inline constexpr const char* kSceneLevel = "LevelTexture";

}  // namespace game
