#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/audio/backend.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace engine::audio {
namespace {

struct Sound {
    std::string name;
    std::vector<int16_t> samples;  // empty for a recipe
    Recipe recipe;
    bool silent = false;           // no samples to play
    SoundOptions options;
    double lastStart = 0.0;
    bool started = false;  // lastStart holds a time
};

struct State {
    // Sounds live in unique_ptrs so the names the record points at never move.
    std::vector<std::unique_ptr<Sound>> sounds;
    std::vector<int16_t> music;  // empty for a recipe
    Recipe musicRecipe;
    bool musicSilent = true;
    std::unique_ptr<detail::Backend> backend;
    Output output = Output::None;
    Mix mix;
    bool paused = false;
    bool musicStarted = false;
    bool warnedNoDevice = false;
    bool warnedRecordFull = false;
    std::vector<PlayRecord> played;
};

State& S() {
    static State* state = new State();  // outlives every static that might still play
    return *state;
}

std::vector<int16_t> ToPcm(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

float Gain(float g) { return std::isfinite(g) ? std::max(0.0f, g) : 0.0f; }

bool EffectsAudible(const State& s) { return !s.mix.muted && !s.paused && s.mix.effects > 0.0f && s.mix.master > 0.0f; }

bool MusicAudibleIn(const State& s) {
    return s.musicStarted && !s.musicSilent && !s.mix.muted && !s.paused && s.mix.music > 0.0f && s.mix.master > 0.0f;
}

void ApplyMusic(State& s) {
    if (s.backend) s.backend->SetMusic(MusicAudibleIn(s), s.mix.music);
}

// Real time: sounds play on while the game's time scale is 0.
double Now() {
    Engine* e = Engine::Current();
    return e ? e->clock().realtimeSinceStartup() : 0.0;
}

constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

std::size_t Find(std::string_view name) {
    const auto& sounds = S().sounds;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (sounds[i]->name == name) return i;
    }
    return kMissing;
}

// A recipe's samples exist only while the backend copies them.
void LoadSound(State& s, std::size_t index) {
    Sound& sound = *s.sounds[index];
    if (!sound.recipe) {
        s.backend->Load(index, sound.samples);
        return;
    }
    const std::vector<int16_t> made = sound.recipe();
    sound.silent = made.empty();
    s.backend->Load(index, made);
}

void LoadMusic(State& s) {
    if (!s.musicRecipe) {
        s.backend->LoadMusic(s.music);
        return;
    }
    const std::vector<int16_t> made = s.musicRecipe();
    s.musicSilent = made.empty();
    s.backend->LoadMusic(made);
}

Sound& Entry(State& s, std::string name, std::size_t& index) {
    index = Find(name);
    if (index == kMissing) {
        index = s.sounds.size();
        s.sounds.push_back(std::make_unique<Sound>());
        s.sounds.back()->name = std::move(name);
    }
    return *s.sounds[index];
}

SoundOptions Checked(SoundOptions options) {
    if (!std::isfinite(options.minInterval) || options.minInterval < 0.0f) options.minInterval = 0.0f;
    return options;
}

void ReloadMusic(State& s) {
    if (!s.backend) return;
    LoadMusic(s);
    ApplyMusic(s);
}

// The music first: it is usually the largest, and a recipe's buffer is best made while the
// output holds the least.
void LoadAll(State& s) {
    LoadMusic(s);
    for (std::size_t i = 0; i < s.sounds.size(); ++i) LoadSound(s, i);
    s.backend->SetMaster(s.mix.master);
    s.backend->SetEffectsGain(s.mix.effects);
    ApplyMusic(s);
}

}  // namespace

const char* OutputName(Output output) {
    switch (output) {
        case Output::None: return "none";
        case Output::Device: return "device";
        case Output::Loopback: return "loopback";
        case Output::Null: return "null";
    }
    return "none";
}

Output Open(Output output) {
    State& s = S();
    Close();
    if (output == Output::None) return Output::None;
    s.played.reserve(kRecordCapacity);
    if (output == Output::Device || output == Output::Loopback) {
        const char* why = "";
        s.backend = detail::OpenOpenAL(output == Output::Loopback, why);
        if (!s.backend) {
            if (output == Output::Loopback) {
                log::Warning(std::string("Audio loopback unavailable (") + why + "): nothing is rendered");
            } else if (!s.warnedNoDevice) {
                log::Warning(std::string("No audio device (") + why + "): the game plays silently");
                s.warnedNoDevice = true;
            }
            output = Output::Null;
        }
    }
    s.output = output;
    if (s.backend) {
        // OpenAL complains about a device still open at exit; programs need not remember.
        static const bool closeAtExit = (std::atexit(Close), true);
        (void)closeAtExit;
        LoadAll(s);
    }
    return output;
}

Output OpenIfClosed() {
    if (S().output == Output::None) return Open(Output::Device);
    return S().output;
}

void Close() {
    State& s = S();
    s.backend.reset();
    s.output = Output::None;
}

Output CurrentOutput() { return S().output; }

void Register(std::string name, const std::vector<float>& samples, SoundOptions options) {
    Register(std::move(name), ToPcm(samples), options);
}

void Register(std::string name, std::vector<int16_t> samples, SoundOptions options) {
    State& s = S();
    std::size_t index = 0;
    Sound& sound = Entry(s, std::move(name), index);
    sound.samples = std::move(samples);
    sound.recipe = nullptr;
    sound.silent = sound.samples.empty();
    sound.options = Checked(options);
    sound.started = false;
    if (s.backend) LoadSound(s, index);
}

void Register(std::string name, Recipe recipe, SoundOptions options) {
    State& s = S();
    std::size_t index = 0;
    Sound& sound = Entry(s, std::move(name), index);
    sound.samples = std::vector<int16_t>();  // its memory too
    sound.recipe = std::move(recipe);
    sound.silent = !sound.recipe;
    sound.options = Checked(options);
    sound.started = false;
    if (s.backend) LoadSound(s, index);
}

bool IsRegistered(std::string_view name) { return Find(name) != kMissing; }

void SetMusic(const std::vector<float>& samples) { SetMusic(ToPcm(samples)); }

void SetMusic(std::vector<int16_t> samples) {
    State& s = S();
    s.music = std::move(samples);
    s.musicRecipe = nullptr;
    s.musicSilent = s.music.empty();
    ReloadMusic(s);
}

void SetMusic(Recipe recipe) {
    State& s = S();
    s.music = std::vector<int16_t>();
    s.musicRecipe = std::move(recipe);
    s.musicSilent = !s.musicRecipe;
    ReloadMusic(s);
}

bool HasMusic() { return !S().musicSilent; }

void Play(std::string_view name, float volume, float pitch) {
    State& s = S();
    if (s.output == Output::None || !EffectsAudible(s)) return;
    const std::size_t index = Find(name);
    if (index == kMissing) return;
    Sound* sound = s.sounds[index].get();
    if (sound->silent) return;
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 2.0f) : 0.0f;
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
    if (volume <= 0.0f) return;
    const double now = Now();
    if (sound->started && now - sound->lastStart < sound->options.minInterval) return;
    sound->started = true;
    sound->lastStart = now;
    if (s.backend) s.backend->Start(index, volume, s.mix.effects, pitch);
    if (s.played.size() < kRecordCapacity) {
        s.played.push_back(PlayRecord{sound->name, now, volume, pitch});
    } else if (!s.warnedRecordFull) {
        s.warnedRecordFull = true;
        log::Warning("Audio record full: later sounds are played but not recorded");
    }
}

void PlayMusic() {
    State& s = S();
    if (!s.musicStarted && s.backend) s.backend->RewindMusic();
    s.musicStarted = true;
    ApplyMusic(s);
}

void StopMusic() {
    State& s = S();
    s.musicStarted = false;
    if (s.backend) {
        s.backend->SetMusic(false, s.mix.music);
        s.backend->RewindMusic();
    }
}

bool MusicStarted() { return S().musicStarted; }
bool MusicAudible() { return MusicAudibleIn(S()); }

void SetMix(const Mix& requested) {
    State& s = S();
    Mix mix{Gain(requested.master), Gain(requested.effects), Gain(requested.music), requested.muted};
    if (mix == s.mix) return;
    s.mix = mix;
    if (!s.backend) return;
    s.backend->SetMaster(mix.master);
    s.backend->SetEffectsGain(mix.effects);
    if (!EffectsAudible(s)) s.backend->StopEffects();
    ApplyMusic(s);
}

Mix CurrentMix() { return S().mix; }

void SetPaused(bool paused) {
    State& s = S();
    if (s.paused == paused) return;
    s.paused = paused;
    if (!s.backend) return;
    if (paused) s.backend->StopEffects();
    ApplyMusic(s);
}

bool Paused() { return S().paused; }

const std::vector<PlayRecord>& Played() { return S().played; }

void ClearPlayed() {
    S().played.clear();
    S().warnedRecordFull = false;
}

std::size_t Render(int16_t* out, std::size_t frames) {
    State& s = S();
    if (s.output != Output::Loopback || !s.backend) return 0;
    return s.backend->Render(out, frames);
}

Stats GetStats() {
    const State& s = S();
    Stats stats;
    stats.sounds = s.sounds.size();
    for (const auto& sound : s.sounds) stats.sampleBytes += sound->samples.size() * sizeof(int16_t);
    stats.sampleBytes += s.music.size() * sizeof(int16_t);
    if (s.backend) {
        stats.deviceBytes = s.backend->DeviceBytes();
        stats.voices = s.backend->Voices();
    }
    return stats;
}

void Shutdown() {
    State& s = S();
    Close();
    s.sounds.clear();
    s.music = std::vector<int16_t>();
    s.musicRecipe = nullptr;
    s.musicSilent = true;
    s.mix = Mix{};
    s.paused = false;
    s.musicStarted = false;
    ClearPlayed();
}

std::vector<unsigned char> WavHeader(uint64_t frames, int channels, int sampleRate) {
    std::vector<unsigned char> file;
    if (channels < 1 || channels > 8 || sampleRate < 1) return file;
    const uint64_t dataBytes = frames * static_cast<uint64_t>(channels) * 2u;
    if (dataBytes > kMaxWavDataBytes) return file;  // a RIFF size is 32 bits
    file.reserve(44);
    auto text = [&](const char* t) { file.insert(file.end(), t, t + 4); };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        file.push_back(static_cast<unsigned char>(v));
        file.push_back(static_cast<unsigned char>(v >> 8));
    };
    text("RIFF");
    u32(static_cast<uint32_t>(36 + dataBytes));
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    text("data");
    u32(static_cast<uint32_t>(dataBytes));
    return file;
}

bool WriteWav(const std::string& path, const int16_t* samples, std::size_t frames, int channels, int sampleRate) {
    std::vector<unsigned char> file = WavHeader(frames, channels, sampleRate);
    if (file.empty()) return false;
    file.reserve(file.size() + frames * static_cast<std::size_t>(channels) * 2u);
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
        const auto v = static_cast<uint16_t>(samples[i]);
        file.push_back(static_cast<unsigned char>(v));
        file.push_back(static_cast<unsigned char>(v >> 8));
    }
    return platform::WriteOutputFile(path, file.data(), file.size());
}

}  // namespace engine::audio
