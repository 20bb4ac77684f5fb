/*
 * Keeps the audio engine in step with the settings, the round and the camera. Creation opens the
 * output, registers the sounds and starts the music. After that each frame applies the mix, moves
 * the listener and picks the music part, then calls the engine's update. Round events and scene
 * loads only change roundEnded_ and musicScale_, through SetRoundEnded, and the next frame's
 * choice of part reads the flag.
 */
#include "game/presentation/AudioController.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/input/input.h"

#include "game/flow/GameController.h"
#include "game/flow/GameData.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameSounds.h"

namespace game {

float AudioController::GainOf(int32_t volume) {
    if (volume <= kVolumeMin) return 0.0f;
    // Decibels to amplitude: 0 gives 1.0, -20 gives 0.1, -39 about 0.011. The minimum itself is
    // cut to 0 above, as the formula would still leave 0.01.
    return std::pow(10.0f, static_cast<float>(std::min(volume, kVolumeMax)) / 20.0f);
}

engine::audio::Mix AudioController::MixFromSettings(float masterVolume, float musicScale) {
    engine::audio::Mix mix;
    mix.master = masterVolume;
    mix.effects = GainOf(GameData::sfxVolume);
    mix.music = GainOf(GameData::musicVolume) * musicScale;
    mix.muted = !GameData::soundsActive;
    return mix;
}

void AudioController::OnCreated() {
    // The backend may have chosen an output already (the headless program, the tests).
    engine::audio::OpenIfClosed();
    sounds::RegisterAll();
    // The mix is set before the music starts, so a saved volume or mute holds from its first note.
    Apply();
    engine::audio::PlayMusic();
}

void AudioController::OnActivated() {
    engine().sceneLoaded.Add(this, &AudioController::OnSceneLoaded);
    // The controller subscribed to is remembered, so OnDeactivated unsubscribes from that same one
    // even if the instance has changed since.
    rounds_ = GameController::instance;
    if (GameController* gc = rounds_.get()) {
        gc->onStart.Add(this, &AudioController::ListenRoundStart);
        gc->onRestart.Add(this, &AudioController::ListenRoundStart);
        gc->onGameOver.Add(this, &AudioController::ListenRoundEnd);
        gc->onGameComplete.Add(this, &AudioController::ListenRoundEnd);
    }
}

void AudioController::OnFrame() {
    Apply();
    FollowCamera();
    const GameController* gc = rounds_.get();
    std::size_t part = sounds::kMusicRun;
    // The ended round is tested first, so the end part wins even if the bonus section still counts
    // as active.
    if (roundEnded_) part = sounds::kMusicEnd;
    else if (gc && gc->bonusSectionActive()) part = sounds::kMusicFlight;
    engine::audio::SelectMusicPart(part);
    engine::audio::Update();
}

void AudioController::FollowCamera() {
    const CameraController* rig = CameraController::instance.get();
    const engine::Camera* camera = rig ? rig->GetCamera() : nullptr;
    if (!camera) return;
    const engine::Transform& t = camera->transform();
    const glm::vec2 screen = engine().input().screenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    // The picture's width changes with the zoom only now and then: its tangent is kept.
    if (camera->fieldOfView != listenerFov_ || aspect != listenerAspect_) {
        listenerFov_ = camera->fieldOfView;
        listenerAspect_ = aspect;
        // Half the view's width at distance 1: a 90 degree field of view at aspect 0.5 gives
        // tan(45) * 0.5 = 0.5.
        listenerHalfWidth_ = std::tan(glm::radians(camera->fieldOfView) * 0.5f) * aspect;
    }
    const glm::quat turn = t.rotation();
    engine::audio::SetListener(t.position(), turn * glm::vec3(1, 0, 0), turn * glm::vec3(0, 0, 1), listenerHalfWidth_);
}

void AudioController::OnDeactivated() {
    engine().sceneLoaded.Remove(this, &AudioController::OnSceneLoaded);
    if (GameController* gc = rounds_.get()) {
        gc->onStart.Remove(this, &AudioController::ListenRoundStart);
        gc->onRestart.Remove(this, &AudioController::ListenRoundStart);
        gc->onGameOver.Remove(this, &AudioController::ListenRoundEnd);
        gc->onGameComplete.Remove(this, &AudioController::ListenRoundEnd);
    }
    rounds_.Reset();
}

// At once, not on the next frame: the jingle starts over the quieter music.
void AudioController::SetRoundEnded(bool ended) {
    roundEnded_ = ended;
    musicScale_ = ended ? kEndOfRoundMusic : 1.0f;
    Apply();
}

void AudioController::Apply() {
    // Made again only when a setting it is made from changes (two powers a frame otherwise).
    const MixInputs in{engine().audio().masterVolume, musicScale_, GameData::sfxVolume, GameData::musicVolume, GameData::soundsActive};
    // A value newly used in MixFromSettings must join MixInputs too, or its changes would leave
    // the old mix in place.
    if (!mixMade_ || !(in == mixInputs_)) {
        mixInputs_ = in;
        mix_ = MixFromSettings(in.master, in.musicScale);
        mixMade_ = true;
    }
    engine::audio::SetMix(mix_);
}

}  // namespace game
