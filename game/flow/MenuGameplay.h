// The in-round display: level numbers, progress bar, score and the fuel bar in the
// runner's colour.
#pragma once

#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuGameplay : public engine::Component {
public:
    engine::Ref<engine::ui::Text> currentLevel;
    engine::Ref<engine::ui::Text> nextLevel;
    engine::Ref<engine::ui::Image> levelProgress;
    engine::Ref<engine::ui::Text> levelScore;
    engine::Ref<engine::ui::Image> fuel;
    std::vector<engine::Ref<engine::ui::Image>> fuelColors;
    std::vector<engine::Ref<engine::ui::Group>> guiItemsToHideWithCheats;
    // The bonus flight's multiplier beside the score ("x3"): `multiplierGroup` is shown
    // from the boarding on and hidden again when the next round's display opens.
    engine::Ref<engine::ui::Text> multiplierText;
    engine::Ref<engine::ui::Group> multiplierGroup;

    void UpdateLevelProgress(float progressAmount);
    void UpdateLevelScore();
    void UpdateFuel();
    void SetColor();
    void UpdateMultiplier(int multiplier);

    // The display's colour of a runner colour; white, after an error, for any other index.
    static glm::vec4 ColorOf(int characterColor);

protected:
    void OnActivated() override;

private:
    int shownMultiplier_ = 0;  // 0: hidden
};

// The developer menu's display switch as the screens read it: shown unless switched off.
bool GameplayGuiShown();
// Opacity 1 or 0 for every group, by the developer menu's display switch.
void ApplyHiddenWithCheats(const std::vector<engine::Ref<engine::ui::Group>>& groups);

}  // namespace game
