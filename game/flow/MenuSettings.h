// The settings panel of the start screen: vibration and sound on or off, music and
// effects volume, screen shake. Every change is saved at once.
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
    static constexpr int kMaxScreenShake = 10;  // the saved screenShake runs from 0 (off) to this

    engine::Ref<engine::ui::Toggle> vibrationToggle;
    engine::Ref<engine::ui::Toggle> soundToggle;
    engine::Ref<engine::ui::Slider> musicSlider;
    engine::Ref<engine::ui::Slider> sfxSlider;
    engine::Ref<engine::ui::Text> musicValueText;
    engine::Ref<engine::ui::Text> sfxValueText;
    engine::Ref<engine::ui::Slider> screenShakeSlider;
    engine::Ref<engine::ui::Text> screenShakeValueText;

    void SetVibrations(bool on);
    void SetSounds(bool on);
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
