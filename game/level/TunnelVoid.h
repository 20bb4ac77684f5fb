// The dark below the tunnel: a wide slab just under the floor that moves along with the
// runner, so every gap and every open side shows a dark void instead of the pale sky a
// pale floor would hide it against. It has no collider (a look only, the round never
// touches it) and gives way to the open sky when the bonus flight begins.
#pragma once

#include "engine/core/core.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class TunnelVoid : public engine::Component {
public:
    engine::Ref<engine::Transform> follow;  // the runner, set in the scene
    float depth = -1.3f;                    // the slab's top: just under the floor plates
    float aheadOfFollowed = 20.0f;          // the slab's centre this far ahead along z

protected:
    void OnAfterFrame() override;

private:
    // Its object's slab, found by type once and kept while it lives: components are only
    // ever added behind it, so while it lives it stays the object's first.
    engine::Ref<engine::MeshRenderer> slab_;
};

}  // namespace game
