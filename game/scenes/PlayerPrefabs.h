// The runner with its three character models, and the camera rig. Assembled like an
// editor's prefabs.
#pragma once

#include <memory>

#include "engine/anim/anim.h"
#include "engine/core/core.h"

namespace game::prefabs {

// The runner: tag "Player", the capsule mover, the controller and its models under
// "characters" (0 the default). Its fuel gauges are handed over by the scene.
engine::Template Runner();
// The camera with its controller, at the start-screen framing.
engine::GameObject& BuildCameraRig(engine::Engine& e);
// The runner's two fuel gauges, images under one object.
engine::GameObject& BuildFuelGauges(engine::Engine& e);
// The state machine every character model runs: "Idle", "Move", "Air", "Celebrate" on
// layer 0, the triggers "move", "air", "celebrate" and the float "gravity".
std::shared_ptr<const engine::AnimatorController> CharacterAnimator();

}  // namespace game::prefabs
