#include "game/flow/MenuSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/platform/keyvalue.h"
#include "game/flow/GameController.h"
#include "game/flow/GameData.h"

namespace game {
namespace {

int32_t VolumeStep(float value) {
    if (!std::isfinite(value)) return MenuSettings::kMaxVolume;
    return static_cast<int32_t>(std::clamp(std::lround(value), static_cast<long>(MenuSettings::kMinVolume), static_cast<long>(MenuSettings::kMaxVolume)));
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
    if (colourPatternsToggle) colourPatternsToggle->SetIsOnWithoutNotify(ColourPatternsSaved());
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

bool MenuSettings::ColourPatternsSaved() { return engine::keyvalue::GetInt(kColourPatternsKey, 0) != 0; }

void MenuSettings::ShowColourPatterns(engine::Engine& engine, bool on) { engine.renderSettings().showPatterns = on; }

void MenuSettings::SetColourPatterns(bool on) {
    engine::keyvalue::SetInt(kColourPatternsKey, on ? 1 : 0);
    ShowColourPatterns(engine(), on);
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
