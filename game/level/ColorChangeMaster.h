// A gate of two pads that take the two colours the runner does not carry. The colours are
// fixed once, by the first ChangeColor: the section's call as the runner arrives, or the
// gate's own call 0.25 s after it became active.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core.h"

namespace game {

class ColorChanger;

class ColorChangeMaster : public engine::Component {
public:
    ColorChangeMaster() { SkipFrameSteps(); }
    std::vector<engine::Ref<ColorChanger>> colorChangers;  // 0 the left pad, 1 the right pad
    bool colorChosen = false;
    std::vector<int32_t> colors;

    void ChangeColor();
    int LeftColor() const { return colors.empty() ? 0 : colors[0]; }
    int RightColor() const { return colors.size() < 2 ? 0 : colors[1]; }

protected:
    void OnActivated() override;
    void OnDeactivated() override { CancelAll(); }
};

}  // namespace game
