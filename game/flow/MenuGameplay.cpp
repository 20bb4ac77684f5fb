#include "game/flow/MenuGameplay.h"

#include <string>

#include "engine/log/log.h"
#include "game/common/CheatSwitches.h"
#include "game/common/Colors.h"
#include "game/common/Tuning.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/flow/MenuManager.h"

namespace game {

bool GameplayGuiShown() {
    const GameController* gc = GameController::instance.get();
    const CheatSwitches* cheats = gc ? gc->GetCheatController() : nullptr;
    return !cheats || cheats->cheatShowGameplayGUI();
}

// The screens' switch forwards the round's updates to this display. Written here, with the
// display, so that the switch (which the round controller drives) needs nothing of it.
void MenuManager::SetLevelProgress(float newProgress) {
    if (guiGameplayComp) guiGameplayComp->UpdateLevelProgress(newProgress);
}

void MenuManager::SetLevelScore() {
    if (guiGameplayComp) guiGameplayComp->UpdateLevelScore();
}

void MenuManager::SetCharacterScore() {
    if (guiGameplayComp) guiGameplayComp->UpdateFuel();
}

void MenuManager::SetColor() {
    if (guiGameplayComp) guiGameplayComp->SetColor();
}

void MenuManager::SetMultiplier(int multiplier) {
    if (guiGameplayComp) guiGameplayComp->UpdateMultiplier(multiplier);
}

void ApplyHiddenWithCheats(const std::vector<engine::Ref<engine::ui::Group>>& groups) {
    const float opacity = GameplayGuiShown() ? 1.0f : 0.0f;
    for (const auto& g : groups) {
        if (g) g->SetOpacity(opacity);
    }
}

glm::vec4 MenuGameplay::ColorOf(int characterColor) {
    if (IsColor(characterColor)) return kColors[characterColor].code;
    engine::log::Error("Character color not found");
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void MenuGameplay::OnActivated() {
    if (currentLevel) currentLevel->SetText(std::to_string(GameData::level + 1));
    if (nextLevel) nextLevel->SetText(std::to_string(GameData::level + 2));
    UpdateLevelProgress(0.0f);
    UpdateLevelScore();
    // A new round's bar, not the last round's fill; showing it is no gain.
    if (const GameController* gc = GameController::instance.get()) shownFuel_ = gc->characterScore();
    pulseAge_ = 1e9f;
    UpdateFuel();
    ShowFuelPulse();
    ApplyHiddenWithCheats(guiItemsToHideWithCheats);
    shownMultiplier_ = 0;
    if (multiplierGroup) multiplierGroup->SetOpacity(0.0f);
}

void MenuGameplay::UpdateMultiplier(int multiplier) {
    if (multiplier == shownMultiplier_) return;
    shownMultiplier_ = multiplier;
    if (multiplierText) multiplierText->SetText("x" + std::to_string(multiplier));
    if (multiplierGroup) multiplierGroup->SetOpacity(1.0f);
}

void MenuGameplay::UpdateLevelProgress(float progressAmount) {
    if (levelProgress) levelProgress->SetFillAmount(progressAmount);
}

void MenuGameplay::UpdateLevelScore() {
    const GameController* gc = GameController::instance.get();
    if (levelScore && gc) levelScore->SetText(std::to_string(gc->levelScore()));
}

void MenuGameplay::UpdateFuel() {
    const GameController* gc = GameController::instance.get();
    if (fuel && gc) fuel->SetFillAmount(static_cast<float>(gc->characterScore()) / static_cast<float>(gc->GetMaxFuelGUI()));
    if (gc) {
        if (gc->characterScore() > shownFuel_) pulseAge_ = 0.0f;
        shownFuel_ = gc->characterScore();
    }
    ShowFuelPulse();
}

namespace {
constexpr float kFuelSparkLength = 0.035f;  // of the bar
}  // namespace

float MenuGameplay::fuelPulse() const {
    if (pulseAge_ >= tuning::kFuelPulseSeconds) return 0.0f;
    const float x = pulseAge_ / tuning::kFuelPulseSeconds;
    return 1.0f - x * x;  // holds through most of its time, then goes
}

void MenuGameplay::OnFrame() {
    if (pulseAge_ >= tuning::kFuelPulseSeconds) return;
    pulseAge_ += engine().clock().deltaTime();
    ShowFuelPulse();
}

void MenuGameplay::ShowFuelPulse() {
    const float k = fuelPulse();
    const float fill = fuel ? fuel->fillAmount() : 0.0f;
    // The pulse's images stay on, clear at rest: switching them on and off at every gain
    // would make the interface lay itself out again each time.
    for (const auto* image : {&fuelGlow, &fuelSpark, &fuelBeforeSpark, &fuelShine}) {
        if (engine::GameObject* o = *image ? &(*image)->gameObject() : nullptr; o && !o->activeSelf()) o->SetActive(true);
    }
    // White, not the runner's colour: a gain comes from a floor of that colour, under the bar.
    if (fuelGlow) fuelGlow->SetColor({1.0f, 1.0f, 1.0f, 0.6f * k});
    if (fuelShine) {
        fuelShine->SetFillAmount(fill);
        fuelShine->SetColor({1.0f, 1.0f, 1.0f, 0.4f * k});
    }
    // The spark is the fill's last few hundredths; at rest both show nothing.
    const bool sparks = k > 0.0f && fill > 0.0f;
    if (fuelSpark) {
        fuelSpark->SetFillAmount(sparks ? fill : 0.0f);
        fuelSpark->SetColor({1.0f, 0.98f, 0.8f, k});
    }
    if (fuelBeforeSpark) {
        fuelBeforeSpark->SetFillAmount(sparks ? fill - kFuelSparkLength : 0.0f);
        if (fuel) fuelBeforeSpark->SetColor(k > 0.0f ? fuel->color() : glm::vec4(glm::vec3(fuel->color()), 0.0f));
    }
}

void MenuGameplay::SetColor() {
    const GameController* gc = GameController::instance.get();
    if (!gc) return;
    const glm::vec4 color = ColorOf(gc->characterColor());
    for (const auto& image : fuelColors) {
        if (image) image->SetColor(color);
    }
    // The level number on its circle: white on the deep tones, dark on a light one (green).
    if (currentLevel && IsColor(gc->characterColor())) {
        const glm::vec4 tone = kColors[gc->characterColor()].tone;
        const float luma = 0.2126f * tone.r + 0.7152f * tone.g + 0.0722f * tone.b;
        currentLevel->SetColor(luma > 0.6f ? glm::vec4(0.1f, 0.08f, 0.2f, 1.0f) : glm::vec4(1.0f));
    }
}

}  // namespace game
