// engine/ui — the screen-space interface: elements as data that a backend draws and the
// input dispatcher hit-tests.
//
// IMAGES
// An Image is a tinted rectangle. Its fill amount (0..1, clamped on every write) shows
// that share of it, filled horizontally from the left: a gauge.
#pragma once

#include <glm/vec4.hpp>

#include "engine/core/object.h"

namespace engine::ui {

class Image : public Component {
public:
    Image() { SkipFrameSteps(); }

    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 c) { color_ = c; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : (f == f ? f : 0.0f)); }

private:
    glm::vec4 color_{1.0f};
    float fillAmount_ = 1.0f;
};

}  // namespace engine::ui
