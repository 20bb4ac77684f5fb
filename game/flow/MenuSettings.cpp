/*
 * Carries the player's choices between the panel's controls, the saved data and the renderer.
 * Opening the panel copies the saved values into the controls. Each slider setter rounds its value
 * to a whole step, saves it and then rewrites the labels from the stored number, so a label shows
 * what was kept, not the raw drag. Volumes are kept in decibels, and a pair of inverse curves ties
 * them to a place on the track.
 */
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
    // lround has no defined result for NaN or infinity, so these are caught first and read as full
    // volume. Otherwise -3.6 becomes -4, and -55 is held at -40.
    if (!std::isfinite(value)) return MenuSettings::kMaxVolume;
    return static_cast<int32_t>(std::clamp(std::lround(value), static_cast<long>(MenuSettings::kMinVolume), static_cast<long>(MenuSettings::kMaxVolume)));
}

// A saved or dragged shake strength as a whole step in [0, 10]; a broken value reads as full.
int32_t ScreenShakeStep(float value) {
    if (!std::isfinite(value)) return MenuSettings::kMaxScreenShake;
    return static_cast<int32_t>(std::clamp(std::lround(value), 0L, static_cast<long>(MenuSettings::kMaxScreenShake)));
}

// Where the slider's thumb sits, as players read a volume.
std::string Percent(int32_t db) {
    // -10 dB reads as 50%, and -40 dB as 0%.
    return std::to_string(std::lround(100.0f * MenuSettings::PositionOfDecibels(static_cast<float>(db)))) + "%";
}

}  // namespace

void MenuSettings::OnActivated() {
    // Show what is saved; setting the controls quietly does not save again.
    if (vibrationToggle) vibrationToggle->SetIsOnWithoutNotify(GameData::vibrationsActive);
    if (soundToggle) soundToggle->SetIsOnWithoutNotify(GameData::soundsActive);
    if (colourPatternsToggle) colourPatternsToggle->SetIsOnWithoutNotify(ColourPatternsSaved());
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

float MenuSettings::DecibelsAtPosition(float position) {
    // Written as a negated test so that NaN also ends here, before the logarithm. Above zero the
    // lower clamp still acts: 0.05 would be -43.2 dB and is held at -40.
    if (!(position > 0.0f)) return static_cast<float>(kMinVolume);
    return std::clamp(10.0f * std::log2(std::min(position, 1.0f)), static_cast<float>(kMinVolume), static_cast<float>(kMaxVolume));
}

float MenuSettings::PositionOfDecibels(float decibels) {
    // The curve alone would give 0.0625 at -40 dB, so the silent end is a jump to 0: -39 dB still
    // sits at about 0.067.
    if (!std::isfinite(decibels) || decibels <= static_cast<float>(kMinVolume)) return 0.0f;
    return std::exp2(std::min(decibels, static_cast<float>(kMaxVolume)) / 10.0f);
}

bool MenuSettings::ColourPatternsSaved() { return engine::keyvalue::GetInt(kColourPatternsKey, 0) != 0; }

void MenuSettings::ShowColourPatterns(engine::Engine& engine, bool on) { engine.renderSettings().showPatterns = on; }

void MenuSettings::SetColourPatterns(bool on) {
    engine::keyvalue::SetInt(kColourPatternsKey, on ? 1 : 0);
    // Storing the choice does not touch the renderer's flag, so it is set here as well.
    ShowColourPatterns(engine(), on);
}

// Takes decibels, not a share of the track: -12.4 is stored as -12.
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
    // Goes through the same rounding as the slider in OnActivated, so both show 10 for a saved 14.
    if (screenShakeValueText) screenShakeValueText->SetText(std::to_string(ScreenShakeStep(static_cast<float>(GameData::screenShake))));
}

}  // namespace game
