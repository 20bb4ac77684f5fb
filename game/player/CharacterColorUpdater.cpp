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
    for (std::size_t i = 0; i < blueObjects.size(); ++i) {
        SetAt(blueObjects, i, false);
        SetAt(redObjects, i, false);
        SetAt(greenObjects, i, false);
    }
    switch (newColor) {
        case 2: SetAll(greenObjects, true); break;
        case 1: SetAll(redObjects, true); break;
        case 0: SetAll(blueObjects, true); break;
        default:
            engine::log::Error("Color not found");
            SetAll(blueObjects, true);
            break;
    }
}

}  // namespace game
