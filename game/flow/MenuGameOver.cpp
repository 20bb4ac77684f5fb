/*
 * Fills the screen once, as it opens, from the round controller, the stored level and the in-round
 * bar's last fill.
 */
#include "game/flow/MenuGameOver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {

void MenuGameOver::OnActivated() {
    const GameController* gc = GameController::instance.get();
    if (levelText) levelText->SetText("LEVEL " + std::to_string(GameData::level + 1));
    if (scoreText && gc) scoreText->SetText(std::to_string(gc->levelScore()));
    const float progress = std::clamp(hudProgress ? hudProgress->fillAmount() : 0.0f, 0.0f, 1.0f);
    // Rounded down, so 100% appears only for a full bar: a fill of 0.996 reads 99%. Without an
    // in-round bar it reads 0%.
    if (progressText) progressText->SetText(std::to_string(static_cast<int>(std::floor(progress * 100.0f))) + "% OF THE TUNNEL");
    if (progressBar) progressBar->SetFillAmount(progress);
}

void MenuGameOver::Restart() {
    if (GameController* gc = GameController::instance.get()) gc->ResetGame();
    gameObject().SetActive(false);
}

}  // namespace game
