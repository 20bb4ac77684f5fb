// The game scene loaded straight away, without the boot: for the benchmarks and the
// timing tool, which build, run and leave levels many times in one process.
#pragma once

#include "engine/core/core.h"
#include "game/scenes/Scenes.h"

namespace game::probe {

// No log echo, fresh game data, the data folder in the system's temporary folder, and no
// sound: a process that loads levels over and over writes nothing the player would see or
// hear, and measures the same on a machine with a sound card as on one without.
void QuietProcess();

// The number of the longest shipped level image (the 40-section one), or 0 if none load.
int LongestImageLevel();

// Registers the scenes, sets the level number and runs the frame that loads the game
// scene and builds its level.
void LoadLevelScene(engine::Engine& e, LevelMode mode, int level);

}  // namespace game::probe
