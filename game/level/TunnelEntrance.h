// The tunnel behind the start, a look only. The start screen's framing looks back past the
// first section's start (a generated level's runner stands 4 units into it), and there it
// saw the dark under the tunnel below the menu. Once the level is built, this draws every
// side of the first section on backwards: each box that starts the side goes on for
// `length` units in its own look and tiles. No colliders: nothing runs back there, and the
// round never touches it.
#pragma once

#include "engine/core/core.h"

namespace game {

class TunnelEntrance : public engine::Component {
public:
    // Its object hangs under the sections' parent (set in the scene), so it turns with them.
    float length = 16.0f;  // eight tiles: past the camera of either start framing

protected:
    void OnStarted() override;
};

}  // namespace game
