// The game-over screen: the level, the round's score and how far along the tunnel the
// runner got, and the button that reloads the scene for another try.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameOver : public engine::Component {
public:
    MenuGameOver() { SkipFrameSteps(); }
    void Restart();

    engine::Ref<engine::ui::Text> levelText;
    engine::Ref<engine::ui::Text> scoreText;
    engine::Ref<engine::ui::Text> progressText;
    engine::Ref<engine::ui::Image> progressBar;
    engine::Ref<engine::ui::Image> hudProgress;  // the in-round display's bar: what it showed last

protected:
    void OnActivated() override;
};

}  // namespace game
