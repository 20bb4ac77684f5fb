#include "game/level/Wall.h"

#include <algorithm>

#include "engine/log/log.h"

namespace game {

void Wall::UpdateWallType(int newWallType, bool activateCollider) {
    // The contact volume is switched once, to where the type leaves it: a neutral or an
    // unknown type would switch it on and straight off again, and an image tile's volume
    // is its whole plate's.
    const bool known = newWallType >= kWallHidden && newWallType <= kWallNeutral;
    const bool contact = activateCollider && known && newWallType != kWallNeutral;
    if (engine::BoxCollider* c = colliderComp.get()) c->SetEnabled(contact);
    wallType_ = newWallType;
    if (newWallType == kWallHidden) {
        // Nothing turns a hidden piece back on: a hole stays a hole.
        gameObject().SetActive(false);
    } else if (known) {
        UpdateMeshes(newWallType);
    } else {
        engine::log::Error("Wall type not found");
    }
}

void Wall::UpdateWallTypeAs(const Wall& done, int newWallType) {
    // The same handles name the same renderers and volume (or, gone, none alike).
    const auto same = [](const auto& a, const auto& b) { return a.handle() == b.handle(); };
    const bool shared = done.wallType_ == newWallType && newWallType > kWallHidden && newWallType <= kWallNeutral &&
                        done.materials == materials && same(done.colliderComp, colliderComp) && meshes.size() == done.meshes.size() &&
                        std::equal(meshes.begin(), meshes.end(), done.meshes.begin(), same);
    if (!shared) {
        UpdateWallType(newWallType, true);
        return;
    }
    wallType_ = newWallType;
}

void Wall::UpdateMeshes(int newMat) {
    if (newMat < 0 || static_cast<std::size_t>(newMat) >= materials.size() || !materials[static_cast<std::size_t>(newMat)]) return;
    const engine::MaterialRef& look = materials[static_cast<std::size_t>(newMat)];
    for (const auto& mesh : meshes) {
        // Most tiles keep the look they were built with: no reference count to touch.
        engine::MeshRenderer* r = mesh.get();
        if (r && r->material() != look) r->SetMaterial(look);
    }
}

}  // namespace game
