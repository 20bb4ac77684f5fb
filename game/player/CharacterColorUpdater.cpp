/*
 * Shows one colour's parts of a model after hiding those of the others; an unknown colour logs an
 * error and falls back to blue.
 */
#include "game/player/CharacterColorUpdater.h"

#include "engine/log/log.h"

namespace game {
namespace {

void SetAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool on) {
    for (const auto& o : objects) {
        if (o) o->SetActive(on);
    }
}

void SetAt(const std::vector<engine::Ref<engine::GameObject>>& objects, std::size_t i, bool on) {
    if (i < objects.size() && objects[i]) objects[i]->SetActive(on);
}

}  // namespace

void CharacterColorUpdater::UpdateColors(int newColor) {
    const auto parts = PartsByColor();
    // Hiding comes first, so a part that also stands in the chosen list ends up shown.
    for (std::size_t i = 0; i < blueObjects.size(); ++i) {
        for (const auto* list : parts) SetAt(*list, i, false);
    }
    if (IsColor(newColor)) {
        SetAll(*parts[static_cast<std::size_t>(newColor)], true);
    } else {
        engine::log::Error("Color not found");
        SetAll(blueObjects, true);
    }
}

}  // namespace game
