#include "game/flow/MenuGameComplete.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {

void MenuGameComplete::OnActivated() {
    const GameController* gc = GameController::instance.get();
    target_ = gc ? gc->levelScore() : 0;
    elapsed_ = 0.0f;
    shown_ = -1;
    ShowCount(countUpSeconds > 0.0f ? 0 : target_);
    // The level number has already moved on to the one Continue loads.
    if (nextLevelText) nextLevelText->SetText("NEXT: LEVEL " + std::to_string(GameData::level + 1));
}

void MenuGameComplete::OnFrame() {
    if (shown_ == target_) return;
    elapsed_ += engine().clock().deltaTime();
    const float t = countUpSeconds > 0.0f ? std::clamp(elapsed_ / countUpSeconds, 0.0f, 1.0f) : 1.0f;
    // Fast at first, settling on the value: an ease out.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    ShowCount(t >= 1.0f ? target_ : static_cast<int>(std::floor(static_cast<float>(target_) * eased)));
}

void MenuGameComplete::ShowCount(int value) {
    if (value == shown_) return;
    shown_ = value;
    if (score) score->SetText(std::to_string(value));
}

void MenuGameComplete::Continue() {
    if (GameController* gc = GameController::instance.get()) gc->LoadNextLevel();
    gameObject().SetActive(false);
}

}  // namespace game
