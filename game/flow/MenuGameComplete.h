// The level-complete screen: the round's score after the bonus flight, counted up from 0,
// the level that comes next, and the button that loads it.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameComplete : public engine::Component {
public:
    // The score, a plain number, set when the screen opens: what tools and tests read.
    engine::Ref<engine::ui::Text> score;
    // Optional: drawn in its place while the number climbs from 0, `score` held
    // transparent until the count reaches it.
    engine::Ref<engine::ui::Text> countingScore;
    engine::Ref<engine::ui::Text> nextLevelText;  // "NEXT: LEVEL n"; optional
    float countUpSeconds = 0.8f;                  // game time the count takes

    void Continue();

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    void ShowCount(int value);
    int target_ = 0;
    int shown_ = -1;
    float elapsed_ = 0.0f;
    bool counting_ = false;
};

}  // namespace game
