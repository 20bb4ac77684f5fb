/*
 * Hands out colour indices in rising order, stepping over the runner's own; the first call settles
 * them and cancels the timer.
 */
#include "game/level/ColorChangeMaster.h"

#include "game/flow/GameController.h"
#include "game/level/ColorChanger.h"

namespace game {

void ColorChangeMaster::OnActivated() {
    Schedule("ChangeColor", 0.25f, [this] { ChangeColor(); });
}

void ColorChangeMaster::ChangeColor() {
    Cancel("ChangeColor");
    if (colorChosen) return;
    colorChosen = true;
    colors.assign(colorChangers.size(), 0);
    const GameController* gc = GameController::instance.get();
    const int runner = gc ? gc->characterColor() : 0;
    int c = 0;
    for (std::size_t i = 0; i < colorChangers.size(); ++i) {
        // Runner 1 gives the two pads 0 and 2; runner 0 gives them 1 and 2.
        if (c == runner) c += 1;
        if (ColorChanger* pad = colorChangers[i].get()) pad->SetNewColorChanger(c, 1.0f);
        colors[i] = c;
        c += 1;
    }
}

}  // namespace game
