#pragma once

#include "engine/core/core.h"

namespace game {

// Keeps its scene object alive across scene loads.
class DontDestroy : public engine::Component {
protected:
    void OnCreated() override { gameObject().KeepAcrossLoads(); }
};

}  // namespace game
