/*
 * Applies one colour index and one width to the whole pad, plane and posts together.
 */
#include "game/level/ColorChanger.h"

#include "game/common/Colors.h"

namespace game {

void ColorChanger::SetNewColorChanger(int newColor, float newScale) {
    colorChange_ = newColor;
    if (engine::MeshRenderer* plane = planeRenderer.get()) {
        // Without a material for this index the plane keeps the one it has.
        if (newColor >= 0 && static_cast<std::size_t>(newColor) < planeMaterials.size()) {
            plane->SetMaterial(planeMaterials[static_cast<std::size_t>(newColor)]);
        }
    }
    transform().SetLocalScale({static_cast<float>(localXScale) * newScale, 1.0f, 1.0f});
    for (engine::Transform* stand : {leftStand.get(), rightStand.get()}) {
        if (!stand) continue;
        // Exactly one look per post stays on; children past kColorCount are left as they are.
        for (std::size_t c = 0; c < static_cast<std::size_t>(kColorCount) && c < stand->childCount(); ++c) {
            stand->child(c).gameObject().SetActive(static_cast<int>(c) == newColor);
        }
    }
    // A scale of 1.5 puts the posts at x -1.5 and 1.5.
    if (engine::Transform* l = leftStand.get()) l->SetLocalPosition({-newScale, 0.0f, 0.0f});
    if (engine::Transform* r = rightStand.get()) r->SetLocalPosition({newScale, 0.0f, 0.0f});
}

}  // namespace game
