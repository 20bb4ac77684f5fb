// A multiplier planet of the bonus flight: the rocket that meets it ends its flight with
// the planet's multiplier. Its size, look and label are set up once.
#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/level/LevelPieces.h"

namespace game {

class PlanetController : public BonusPlanet {
public:
    PlanetController() { SkipFrameSteps(); }
    engine::Ref<engine::Transform> planetMesh;
    engine::Ref<engine::SphereCollider> colliderComp;
    engine::Ref<engine::Renderer> rendererComp;
    std::vector<engine::MaterialRef> planetMaterials;
    engine::Ref<engine::Transform> canvasTransform;
    engine::Ref<engine::ui::Text> multiplierText;

    int multiplier() const { return multiplier_; }
    void InitializePlanet(int newMultiplier, float newScale) override;

private:
    int multiplier_ = 0;
};

}  // namespace game
