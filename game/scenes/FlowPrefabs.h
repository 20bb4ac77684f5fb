// Templates of the game-flow objects shared by the scenes.
#pragma once

#include "engine/core/core.h"

namespace game::prefabs {

// The round controller with its screens and the developer menu, kept across loads.
engine::GameObject& BuildGameController(engine::Engine& e);
// The tween manager (it keeps itself across loads).
engine::GameObject& BuildTweenManager(engine::Engine& e);

// The three short-lived effects; each destroys itself.
engine::Template CloudFx();
engine::Template ConfettiBurstFx();
engine::Template MultiplierFx();

}  // namespace game::prefabs
