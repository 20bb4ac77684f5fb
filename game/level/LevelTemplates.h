// What a section reads of the live level builder (LevelController) while it fills itself:
// the scene's wall and gate templates, and the rule that turns wall colours from one
// section to the next. Declared apart from the builder, whose file builds sections and so
// includes theirs; defined with it, in LevelController.cpp.
#pragma once

#include <vector>

#include "engine/core/core.h"

namespace game::level_templates {

// The live builder's wall pieces; null while there is none.
const std::vector<engine::Template>* Walls();
// The live builder's colour-changer gate; null while there is none.
const engine::Template* ColorChanger();
// LevelController::ReturnWallTypeDependingOnPreviousWallType.
int NextWallType(bool clockwise, int previousWallType);

}  // namespace game::level_templates
