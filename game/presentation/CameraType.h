// A marker component with no behaviour; scene content may carry it, no code reads it.
#pragma once

#include "engine/core/core.h"

namespace game {

class CameraType : public engine::Component {
public:
    CameraType() { SkipFrameSteps(); }
};

}  // namespace game
