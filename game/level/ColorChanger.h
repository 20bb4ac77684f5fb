// A colour-changer pad: a coloured plane between two posts; running through it gives the
// runner the pad's colour.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/render/render.h"

namespace game {

class ColorChanger : public engine::Component {
public:
    ColorChanger() { SkipFrameSteps(); }
    engine::Ref<engine::MeshRenderer> planeRenderer;
    std::vector<engine::MaterialRef> planeMaterials;  // indexed by colour index
    engine::Ref<engine::Transform> leftStand;          // child c: the post's look for colour c
    engine::Ref<engine::Transform> rightStand;

    int32_t colorChange() const { return colorChange_; }
    static constexpr int localXScale = 2;  // x scale per tile of width

    void SetNewColorChanger(int newColor, float newScale);

private:
    int32_t colorChange_ = 0;
};

}  // namespace game
