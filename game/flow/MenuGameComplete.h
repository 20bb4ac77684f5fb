// The level-complete screen: the round's score after the bonus flight, counted up from 0,
// the level that comes next, and the button that loads it.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameComplete : public engine::Component {
public:
    engine::Ref<engine::ui::Text> score;
    engine::Ref<engine::ui::Text> nextLevelText;  // "NEXT: LEVEL n"; optional
    float countUpSeconds = 0.8f;                  // the score climbs to its value in this much game time

    void Continue();

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    void ShowCount(int value);
    int target_ = 0;
    int shown_ = -1;
    float elapsed_ = 0.0f;
};

}  // namespace game
