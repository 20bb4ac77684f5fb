#include "game/presentation/AudioController.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameData.h"
#include "game/presentation/GameSounds.h"

namespace game {

float AudioController::GainOf(int32_t volume) {
    if (volume <= kVolumeMin) return 0.0f;
    return std::pow(10.0f, static_cast<float>(std::min(volume, kVolumeMax)) / 20.0f);
}

engine::audio::Mix AudioController::MixFromSettings(float masterVolume) {
    engine::audio::Mix mix;
    mix.master = masterVolume;
    mix.effects = GainOf(GameData::sfxVolume);
    mix.music = GainOf(GameData::musicVolume);
    mix.muted = !GameData::soundsActive;
    return mix;
}

void AudioController::OnCreated() {
    // The backend may have chosen an output already (the headless program, the tests).
    engine::audio::OpenIfClosed();
    sounds::RegisterAll();
    engine::audio::SetMix(MixFromSettings(engine().audio().masterVolume));
    engine::audio::PlayMusic();
}

void AudioController::OnFrame() { engine::audio::SetMix(MixFromSettings(engine().audio().masterVolume)); }

}  // namespace game
