/*
 * Sets up a planet from one multiplier and one scale, from which the collider's radius, the mesh's
 * size and the label's distance all follow.
 */
#include "game/player/PlanetController.h"

#include <string>

#include "engine/random/random.h"

namespace game {

void PlanetController::InitializePlanet(int newMultiplier, float newScale) {
    multiplier_ = newMultiplier;
    if (engine::SphereCollider* c = colliderComp.get()) c->SetRadius(newScale * 0.5f);
    if (engine::Transform* m = planetMesh.get()) m->SetLocalScale(glm::vec3(newScale));
    if (!planetMaterials.empty()) {
        const int pick = engine::random::Range(0, static_cast<int32_t>(planetMaterials.size()));
        if (engine::Renderer* r = rendererComp.get()) r->SetMaterial(planetMaterials[static_cast<std::size_t>(pick)]);
    }
    if (engine::ui::Text* t = multiplierText.get()) t->SetText(std::to_string(newMultiplier) + "x");
    // As far out as the collider's radius: a scale of 4 gives radius 2 and z -2.
    if (engine::Transform* c = canvasTransform.get()) c->SetLocalPosition({0.0f, 0.0f, newScale * -0.5f});
}

}  // namespace game
