// The level-complete screen: the round's score after the bonus flight, and the button
// that loads the next level.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameComplete : public engine::Component {
public:
    MenuGameComplete() { SkipFrameSteps(); }
    engine::Ref<engine::ui::Text> score;

    void Continue();

protected:
    void OnActivated() override;
};

}  // namespace game
