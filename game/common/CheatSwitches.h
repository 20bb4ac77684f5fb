// What the round, its screens and the runner read of the developer menu: two switches.
// The menu itself (devtools/CheatController) sits above all of them; the round controller
// holds it under this face, a component like any other, so a Ref to it tests absent once
// the menu is destroyed.
#pragma once

#include <cstdint>

#include "engine/core/core.h"

namespace game {

class CheatSwitches : public engine::Component {
public:
    // Whether the marked interface items show (true unless the menu hid them).
    virtual bool cheatShowGameplayGUI() const = 0;
    // The runner's model, 0 to 2.
    virtual int32_t cheatCharacter() const = 0;
};

}  // namespace game
