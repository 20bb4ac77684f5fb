// The game's sound at run time: registers the sounds once, keeps the music going, and
// applies the saved settings (and the listener's master volume) every frame, so a change
// on the settings screen is heard at once. Lives on the kept GameController object.
#pragma once

#include <cstdint>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace game {

class AudioController : public engine::Component {
public:
    // musicVolume and sfxVolume are levels in decibels: 0 (the new-game value) is full
    // volume, kVolumeMin and below silent. Values above 0 count as 0.
    static constexpr int32_t kVolumeMin = -80;
    static constexpr int32_t kVolumeMax = 0;
    static float GainOf(int32_t volume);
    // The mix the saved settings ask for.
    static engine::audio::Mix MixFromSettings(float masterVolume);

protected:
    void OnCreated() override;
    void OnFrame() override;
};

}  // namespace game
