#include "game/level/TunnelVoid.h"

#include "engine/render/render.h"
#include "game/flow/GameController.h"

namespace game {

void TunnelVoid::OnAfterFrame() {
    const GameController* gc = GameController::instance.get();
    engine::MeshRenderer* slab = slab_.get();
    if (!slab) {
        slab = gameObject().GetComponent<engine::MeshRenderer>();
        if (!slab) return;
        slab_ = slab;
    }
    // The flight passes under the tunnel: the void must not become a floor in its sky.
    const bool shown = !(gc && gc->bonusSectionActive());
    if (slab->enabled() != shown) slab->SetEnabled(shown);
    const engine::Transform* runner = follow.get();
    if (!runner || !shown) return;
    const glm::vec3 at = runner->position();
    // Only along the tunnel: the slab keeps its height when the runner jumps or falls, so
    // a fall drops the runner into the dark.
    transform().SetPosition({at.x, depth, at.z + aheadOfFollowed});
}

}  // namespace game
