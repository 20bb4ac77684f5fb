#include "game/flow/MenuSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {
namespace {

int32_t VolumeStep(float value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::clamp(std::lround(value), 0L, static_cast<long>(MenuSettings::kMaxVolume)));
}

std::string Percent(int32_t step) { return std::to_string(std::clamp(step, 0, MenuSettings::kMaxVolume) * 10) + "%"; }

}  // namespace

void MenuSettings::OnActivated() {
    // Show what is saved; setting the controls quietly does not save again.
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(GameData::vibrationsActive);
    if (soundToggle) soundToggle->SetIsOnWithoutNotify(GameData::soundsActive);
    if (musicSlider) musicSlider->SetValueWithoutNotify(static_cast<float>(GameData::musicVolume));
    if (sfxSlider) sfxSlider->SetValueWithoutNotify(static_cast<float>(GameData::sfxVolume));
    RefreshLabels();
}

void MenuSettings::SetVibrations(bool on) {
    GameData::vibrationsActive = on;
    GameData::SaveGameData();
    // A short pulse so the player feels what was switched on.
    if (GameController* gc = GameController::instance.get()) gc->VibratePop();
}

void MenuSettings::SetSounds(bool on) {
    GameData::soundsActive = on;
    GameData::SaveGameData();
}

void MenuSettings::SetMusicVolume(float value) {
    GameData::musicVolume = VolumeStep(value);
    GameData::SaveGameData();
    RefreshLabels();
}

void MenuSettings::SetSfxVolume(float value) {
    GameData::sfxVolume = VolumeStep(value);
    GameData::SaveGameData();
    RefreshLabels();
}

void MenuSettings::Close() { gameObject().SetActive(false); }

void MenuSettings::RefreshLabels() {
    if (musicValueText) musicValueText->SetText(Percent(GameData::musicVolume));
    if (sfxValueText) sfxValueText->SetText(Percent(GameData::sfxVolume));
}

}  // namespace game
