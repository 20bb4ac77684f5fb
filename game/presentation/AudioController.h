// The game's sound at run time: registers the sounds once, keeps the music going, and
// applies the saved settings (and the listener's master volume) every frame, so a change
// on the settings screen is heard at once. The camera is the listener, so effects are
// heard where they are seen. The music plays its run part on the start screen and in the
// run, its flight part in the bonus flight and its end part under the end screens; when a
// round ends it also steps back for the jingle, until the next scene loads or a round starts.
// Lives on the kept GameController object.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/core.h"

namespace game {

class GameController;

class AudioController : public engine::Component {
public:
    // musicVolume and sfxVolume are levels in decibels: 0 (the new-game value) is full
    // volume, kVolumeMin and below silent, values above 0 count as 0. A slider over
    // kVolumeMin..kVolumeMax in whole numbers has every step audible but the first.
    static constexpr int32_t kVolumeMin = -40;
    static constexpr int32_t kVolumeMax = 0;
    // The music's gain after a round has ended.
    static constexpr float kEndOfRoundMusic = 0.35f;

    static float GainOf(int32_t volume);
    // The mix the saved settings ask for, with the music at `musicScale` of its setting.
    static engine::audio::Mix MixFromSettings(float masterVolume, float musicScale = 1.0f);

    float musicScale() const { return musicScale_; }

protected:
    void OnCreated() override;
    void OnActivated() override;
    void OnFrame() override;
    void OnDeactivated() override;

private:
    void ListenRoundStart() { SetRoundEnded(false); }
    void ListenRoundEnd() { SetRoundEnded(true); }
    void OnSceneLoaded(const std::string&) { SetRoundEnded(false); }
    void SetRoundEnded(bool ended);
    void Apply();
    void FollowCamera();

    engine::Ref<GameController> rounds_;
    float musicScale_ = 1.0f;
    bool roundEnded_ = false;
    // What the mix was last made from, and the mix.
    struct MixInputs {
        float master = 0.0f;
        float musicScale = 0.0f;
        int32_t sfx = 0;
        int32_t music = 0;
        bool sounds = false;
        friend bool operator==(const MixInputs&, const MixInputs&) = default;
    };
    MixInputs mixInputs_;
    engine::audio::Mix mix_;
    bool mixMade_ = false;
    // The listener's half width, kept with the field of view and aspect it was made for.
    float listenerFov_ = -1.0f;
    float listenerAspect_ = -1.0f;
    float listenerHalfWidth_ = 1.0f;
};

}  // namespace game
