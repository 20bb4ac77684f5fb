#include "game/level/Wall.h"

#include "engine/log/log.h"

namespace game {

void Wall::UpdateWallType(int newWallType, bool activateCollider) {
    if (engine::BoxCollider* c = colliderComp.get()) c->SetEnabled(activateCollider);
    wallType_ = newWallType;
    switch (newWallType) {
        case kWallHidden:
            // Nothing turns a hidden piece back on: a hole stays a hole.
            gameObject().SetActive(false);
            return;
        case 0:
        case 1:
        case 2: UpdateMeshes(newWallType); return;
        case kWallNeutral:
            UpdateMeshes(kWallNeutral);
            if (engine::BoxCollider* c = colliderComp.get()) c->SetEnabled(false);
            return;
        default:
            engine::log::Error("Wall type not found");
            if (engine::BoxCollider* c = colliderComp.get()) c->SetEnabled(false);
            return;
    }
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
