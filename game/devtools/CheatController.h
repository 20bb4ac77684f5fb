// The developer menu. The menus read its display switch and the runner its character
// choice; the menu itself (button sequence, password, level loading) comes later.
#pragma once

#include <cstdint>

#include "engine/core/core.h"

namespace game {

class CheatController : public engine::Component {
public:
    bool cheatShowGameplayGUI() const { return cheatShowGameplayGUI_; }
    int32_t cheatCharacter() const { return cheatCharacter_; }

private:
    bool cheatShowGameplayGUI_ = true;
    int32_t cheatCharacter_ = 0;
};

}  // namespace game
