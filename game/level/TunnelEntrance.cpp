#include "game/level/TunnelEntrance.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/render/render.h"
#include "game/level/LevelController.h"
#include "game/level/LevelSection.h"

namespace game {
namespace {

// A box of a side in its anchor's frame (the pieces and plates hang unturned below it).
struct SideBox {
    const engine::MeshRenderer* mesh;
    glm::vec3 centre;
};

}  // namespace

void TunnelEntrance::OnStarted() {
    const LevelController* level = LevelController::instance.get();
    if (!level || level->builtSections().empty()) return;
    const LevelSection* first = level->builtSections().front().get();
    if (!first) return;
    // The entrance stands where the first section stands, in the same parent.
    const engine::Transform& root = first->transform();
    transform().SetLocalPosition(root.localPosition());
    transform().SetLocalRotation(root.localRotation());

    std::vector<engine::MeshRenderer*> meshes;
    std::vector<std::vector<SideBox>> sides(first->wallSectionMeshes.size());
    float start = 1e9f;  // where the section starts along its sides
    for (std::size_t side = 0; side < sides.size(); ++side) {
        const engine::Transform* anchor = first->wallSectionMeshes[side].get();
        if (!anchor) continue;
        meshes.clear();
        anchor->gameObject().GetComponentsInChildren<engine::MeshRenderer>(meshes, false);
        for (const engine::MeshRenderer* m : meshes) {
            if (m->shape != engine::MeshShape::Box || !m->enabled() || !m->material()) continue;  // pads and posts stay
            const glm::vec3 centre = anchor->InverseTransformPoint(m->transform().TransformPoint(m->offset));
            sides[side].push_back(SideBox{m, centre});
            start = std::min(start, centre.z - m->size.z * 0.5f);
        }
    }
    for (std::size_t side = 0; side < sides.size(); ++side) {
        if (sides[side].empty()) continue;
        const engine::Transform& anchor = *first->wallSectionMeshes[side];
        // The side's frame relative to the section's root, at rest.
        const glm::mat4 frame = root.worldToLocal() * anchor.localToWorld();
        engine::GameObject& holder = engine().CreateObject("Entrance Side", &transform());
        holder.transform().SetLocalPosition(glm::vec3(frame[3]));
        holder.transform().SetLocalRotation(glm::normalize(glm::quat_cast(glm::mat3(frame))));
        for (const SideBox& box : sides[side]) {
            const engine::MeshRenderer& from = *box.mesh;
            if (box.centre.z - from.size.z * 0.5f > start + 0.01f) continue;  // not at the start: a hole there stays one
            auto& look = holder.AddComponent<engine::MeshRenderer>();
            look.shape = engine::MeshShape::Box;
            look.offset = {box.centre.x, box.centre.y, start - length * 0.5f};
            look.size = {from.size.x, from.size.y, length};
            look.SetMaterial(from.material());
            look.tilePitch = from.tilePitch;
            // The grid runs on across the seam: the box starts `length` before the side.
            look.tileShift = from.tileShift;
            if (from.tilePitch > 0.0f) look.tileShift.y = std::fmod(from.tileShift.y + length, from.tilePitch);
        }
    }
}

}  // namespace game
