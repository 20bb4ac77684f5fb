/*
 * Runs the score count on two texts: OnActivated writes the final number at once but makes it
 * transparent, OnFrame drives the climbing one and, when the time is up, clears it and shows the
 * final number again. When no count is possible, the final number is opaque from the start.
 */
#include "game/flow/MenuGameComplete.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {
namespace {

glm::vec4 WithAlpha(glm::vec4 c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace

void MenuGameComplete::OnActivated() {
    const GameController* gc = GameController::instance.get();
    target_ = gc ? gc->levelScore() : 0;
    if (score) score->SetText(std::to_string(target_));
    // The level number has already moved on to the one Continue loads.
    if (nextLevelText) nextLevelText->SetText("NEXT: LEVEL " + std::to_string(GameData::level + 1));
    elapsed_ = 0.0f;
    // No count is negative, so ShowCount(0) below is not skipped as a repeat.
    shown_ = -1;
    // OnFrame relies on these checks: it divides by countUpSeconds and uses both texts without
    // testing them again.
    counting_ = countingScore && score && countUpSeconds > 0.0f && target_ > 0;
    if (score) score->SetColor(WithAlpha(score->color(), counting_ ? 0.0f : 1.0f));
    if (countingScore) countingScore->SetText("");
    if (counting_) ShowCount(0);
}

void MenuGameComplete::OnFrame() {
    if (!counting_) return;
    elapsed_ += engine().clock().deltaTime();
    const float t = std::clamp(elapsed_ / countUpSeconds, 0.0f, 1.0f);
    if (t >= 1.0f) {
        // Done: the screen's own number takes over.
        counting_ = false;
        countingScore->SetText("");
        score->SetColor(WithAlpha(score->color(), 1.0f));
        return;
    }
    // Fast at first, settling on the value: an ease out.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    // For a target of 200 over 0.8 s, 0.4 s gives t = 0.5, eased 0.75 and the number 150.
    ShowCount(static_cast<int>(std::floor(static_cast<float>(target_) * eased)));
}

void MenuGameComplete::ShowCount(int value) {
    if (value == shown_) return;
    shown_ = value;
    countingScore->SetText(std::to_string(value));
}

void MenuGameComplete::Continue() {
    if (GameController* gc = GameController::instance.get()) gc->LoadNextLevel();
    gameObject().SetActive(false);
}

}  // namespace game
