// The built level as one JSON object, for designers (prismrun-sim --dump-level) and tests.
#pragma once

#include <string>

namespace game {

class LevelController;

std::string DumpLevelJson(const LevelController& level, const char* modeName);

}  // namespace game
