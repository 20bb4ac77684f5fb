// The in-round display: level numbers, progress bar, score and the fuel bar in the
// runner's colour.
#pragma once

#include <cstdint>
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
    // The answer to fuel gained: on each gain the bar pulses (a white halo around its
    // plate, a shine over its fill) and a spark lights the fill's end.
    engine::Ref<engine::ui::Image> fuelGlow;
    engine::Ref<engine::ui::Image> fuelSpark;        // over the fill, as long as it
    engine::Ref<engine::ui::Image> fuelBeforeSpark;  // over the spark in the fill's colour, a little shorter
    engine::Ref<engine::ui::Image> fuelShine;        // over both, as long as the fill

    void UpdateLevelProgress(float progressAmount);
    void UpdateLevelScore();
    void UpdateFuel();
    void SetColor();
    void UpdateMultiplier(int multiplier);

    // The display's colour of a runner colour; white, after an error, for any other index.
    static glm::vec4 ColorOf(int characterColor);
    // The fuel pulse now: 1 at a gain, falling to 0 before the next one can come.
    float fuelPulse() const;

protected:
    void OnActivated() override;
    void OnFrame() override;

private:
    void ShowFuelPulse();
    int shownMultiplier_ = 0;  // 0: hidden
    int32_t shownFuel_ = 0;
    float pulseAge_ = 1e9f;
};

// The developer menu's display switch as the screens read it: shown unless switched off.
bool GameplayGuiShown();
// Opacity 1 or 0 for every group, by the developer menu's display switch.
void ApplyHiddenWithCheats(const std::vector<engine::Ref<engine::ui::Group>>& groups);

}  // namespace game
