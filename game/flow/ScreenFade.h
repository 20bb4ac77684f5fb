// Fades its screen (or panel) in each time it is switched on: the opacity of its group
// rises from 0 to 1 over tuning::kScreenFadeSeconds of game time, so screens never change
// by a hard cut and scripted runs at a fixed frame time look the same every time. Presses
// reach the screen from its first frame: a fade never delays a tap.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class ScreenFade : public engine::Component {
public:
    engine::Ref<engine::ui::Group> group;
    float seconds = 0.0f;  // set from the tuning table when the screen is built

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    void Show();
    float elapsed_ = 0.0f;
};

}  // namespace game
