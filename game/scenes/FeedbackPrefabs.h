// The run's answers on screen to its events (pads, landings, turns, falls), made with the
// level: the overlays on a canvas of their own under the in-round display, the bursts and
// the dust as pools of switched-off effects in the tunnel's frame.
#pragma once

#include "engine/core/core.h"

namespace game::prefabs {

// `tunnelFrame` is what turns with the tunnel (its sections' parent).
engine::GameObject& BuildRunFeedback(engine::Engine& e, engine::Transform& tunnelFrame);

}  // namespace game::prefabs
