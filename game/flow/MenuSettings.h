// The settings panel of the start screen: vibration and sound on or off, colour patterns
// on or off, music and effects volume, screen shake. Every change is saved at once. Colour
// patterns live in the key-value store, not the save record, whose fields are fixed.
#pragma once

#include "engine/core/core.h"
#include "engine/ui/ui.h"

namespace game {

class MenuSettings : public engine::Component {
public:
    MenuSettings() { SkipFrameSteps(); }

    // Volumes are whole decibels from kMinVolume (silent) to kMaxVolume (full): the
    // saved new-game value 0 is full volume, so a first start is never silent.
    static constexpr int kMinVolume = -40;
    static constexpr int kMaxVolume = 0;
    // The key-value entry of the "Colour patterns" setting: 1 on; absent or 0 off.
    static constexpr const char* kColourPatternsKey = "colour_patterns";

    // The volume sliders' curve: loudness heard doubles every 10 dB, so a share t of the
    // track is 10 log2(t) dB (half way -10 dB, a quarter -20 dB), and the left end, or
    // anything below kMinVolume, is silent. The saved values stay decibels.
    static float DecibelsAtPosition(float position);
    static float PositionOfDecibels(float decibels);

    // The saved "Colour patterns" setting, and the renderer told to show it or not.
    static bool ColourPatternsSaved();
    static void ShowColourPatterns(engine::Engine& engine, bool on);

    static constexpr int kMaxScreenShake = 10;  // the saved screenShake runs from 0 (off) to this

    engine::Ref<engine::ui::Toggle> vibrationToggle;
    engine::Ref<engine::ui::Toggle> soundToggle;
    engine::Ref<engine::ui::Toggle> colourPatternsToggle;
    engine::Ref<engine::ui::Slider> musicSlider;
    engine::Ref<engine::ui::Slider> sfxSlider;
    engine::Ref<engine::ui::Text> musicValueText;
    engine::Ref<engine::ui::Text> sfxValueText;
    engine::Ref<engine::ui::Slider> screenShakeSlider;
    engine::Ref<engine::ui::Text> screenShakeValueText;

    void SetVibrations(bool on);
    void SetSounds(bool on);
    void SetColourPatterns(bool on);
    void SetMusicVolume(float value);
    void SetSfxVolume(float value);
    void SetScreenShake(float value);
    void Close();

protected:
    void OnActivated() override;

private:
    void RefreshLabels();
};

}  // namespace game
