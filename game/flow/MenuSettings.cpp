#include "game/flow/MenuSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {
namespace {

int32_t VolumeStep(float value) {
    if (!std::isfinite(value)) return MenuSettings::kMaxVolume;
    return static_cast<int32_t>(std::clamp(std::lround(value), static_cast<long>(MenuSettings::kMinVolume), static_cast<long>(MenuSettings::kMaxVolume)));
}

// A saved or dragged shake strength as a whole step in [0, 10]; a broken value reads as full.
int32_t ScreenShakeStep(float value) {
    if (!std::isfinite(value)) return MenuSettings::kMaxScreenShake;
    return static_cast<int32_t>(std::clamp(std::lround(value), 0L, static_cast<long>(MenuSettings::kMaxScreenShake)));
}

// The slider's share of its range, as players read a volume.
std::string Percent(int32_t db) {
    const int v = std::clamp(db, MenuSettings::kMinVolume, MenuSettings::kMaxVolume) - MenuSettings::kMinVolume;
    return std::to_string(v * 100 / (MenuSettings::kMaxVolume - MenuSettings::kMinVolume)) + "%";
}

}  // namespace

void MenuSettings::OnActivated() {
    // Show what is saved; setting the controls quietly does not save again.
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(GameData::vibrationsActive);
    if (soundToggle) soundToggle->SetIsOnWithoutNotify(GameData::soundsActive);
    if (musicSlider) musicSlider->SetValueWithoutNotify(static_cast<float>(GameData::musicVolume));
    if (sfxSlider) sfxSlider->SetValueWithoutNotify(static_cast<float>(GameData::sfxVolume));
    if (screenShakeSlider) screenShakeSlider->SetValueWithoutNotify(static_cast<float>(ScreenShakeStep(static_cast<float>(GameData::screenShake))));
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

void MenuSettings::SetScreenShake(float value) {
    GameData::screenShake = ScreenShakeStep(value);
    GameData::SaveGameData();
    RefreshLabels();
}

void MenuSettings::Close() { gameObject().SetActive(false); }

void MenuSettings::RefreshLabels() {
    if (musicValueText) musicValueText->SetText(Percent(GameData::musicVolume));
    if (sfxValueText) sfxValueText->SetText(Percent(GameData::sfxVolume));
    if (screenShakeValueText) screenShakeValueText->SetText(std::to_string(ScreenShakeStep(static_cast<float>(GameData::screenShake))));
}

}  // namespace game
