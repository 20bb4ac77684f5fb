/*
 * Plays named sounds and one piece of music through an optional backend, with all state in one
 * process-wide object. Sounds, music and mix can be set before or after Open: they are stored
 * here, and passed on at once if a backend exists or by LoadAll when one is opened. Play filters
 * and clamps each request, starts it on the backend and records it, so the record also works on
 * the null output. Whether music is heard is worked out from several flags, so code that changes
 * one of them calls ApplyMusic afterwards. Close keeps what was stored; Shutdown clears it.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/audio/backend.h"
#include "engine/core/engine.h"
#include "engine/log/log.h"
#include "engine/platform/platform.h"

namespace engine::audio {
namespace {

// One registered sound, held either as samples or as a recipe that makes them. Its position in
// State::sounds is also its number in the backend.
struct Sound {
    std::string name;
    std::vector<int16_t> samples;  // empty for a recipe
    Recipe recipe;
    // For a recipe this is a first guess until LoadSound has run it and seen the result.
    bool silent = false;           // no samples to play
    SoundOptions options;
    double lastStart = 0.0;
    bool started = false;  // lastStart holds a time
};

struct State {
    // Sounds live in unique_ptrs so the names the record points at never move.
    std::vector<std::unique_ptr<Sound>> sounds;
    // At most one of the three forms is filled, since each SetMusic clears the other two.
    std::vector<int16_t> music;  // the plain form's samples
    Recipe musicRecipe;          // the one-recipe form
    Music score;                 // the score form
    bool musicSilent = true;
    // Kept here as well as in the backend, so the choice survives closing and reopening.
    std::size_t musicPart = 0;
    glm::vec3 listener{0.0f}, listenerRight{1.0f, 0.0f, 0.0f}, listenerForward{0.0f, 0.0f, 1.0f};
    float listenerHalfWidth = 1.0f;
    // Null when closed, but also on Output::Null, so an open output does not imply a backend.
    std::unique_ptr<detail::Backend> backend;
    Output output = Output::None;
    Mix mix;
    bool paused = false;
    // What the caller asked for, whether or not it can be heard; unmuting, unpausing or reopening
    // brings the music back from this.
    bool musicStarted = false;
    bool warnedNoDevice = false;
    bool warnedRecordFull = false;
    std::vector<PlayRecord> played;
};

State& S() {
    static State* state = new State();  // outlives every static that might still play
    return *state;
}

// Non-finite samples become silence and the rest is clamped before scaling, so the cast cannot
// overflow. 1 becomes 32767, -1 becomes -32767 and 0.5 becomes 16384.
std::vector<int16_t> ToPcm(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return pcm;
}

// The negated test turns NaN as well as zero and negative times into 0; longer times, infinity
// included, are cut to an hour. The product is taken in double because a float cannot count that
// many frames exactly.
std::size_t Frames(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    return static_cast<std::size_t>(std::llround(static_cast<double>(std::min(seconds, 3600.0f)) * kSampleRate));
}

// Non-finite and negative gains become 0. There is no upper limit.
float Gain(float g) { return std::isfinite(g) ? std::max(0.0f, g) : 0.0f; }

bool EffectsAudible(const State& s) { return !s.mix.muted && !s.paused && s.mix.effects > 0.0f && s.mix.master > 0.0f; }

bool MusicAudibleIn(const State& s) {
    return s.musicStarted && !s.musicSilent && !s.mix.muted && !s.paused && s.mix.music > 0.0f && s.mix.master > 0.0f;
}

// The level is passed even when the music is not audible. The master gain is not part of it and
// goes to the backend through SetMaster.
void ApplyMusic(State& s) {
    if (s.backend) s.backend->SetMusic(MusicAudibleIn(s), s.mix.music);
}

// Real time: sounds play on while the game's time scale is 0.
double Now() {
    Engine* e = Engine::Current();
    return e ? e->clock().realtimeSinceStartup() : 0.0;
}

constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

// A linear search. Sounds are appended and not removed before Shutdown, so an index found here
// stays valid until then.
std::size_t Find(std::string_view name) {
    const auto& sounds = S().sounds;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        if (sounds[i]->name == name) return i;
    }
    return kMissing;
}

// A recipe's samples exist only while the backend copies them.
void LoadSound(State& s, std::size_t index) {
    // Needs an open backend. A recipe runs again for every backend opened, so it must be callable
    // more than once.
    Sound& sound = *s.sounds[index];
    if (!sound.recipe) {
        s.backend->Load(index, sound.samples);
        return;
    }
    const std::vector<int16_t> made = sound.recipe();
    sound.silent = made.empty();
    s.backend->Load(index, made);
}

// A loop of one note: the older forms of music.
detail::MusicTrack OneNoteLoop(std::vector<int16_t> samples) {
    detail::MusicTrack track;
    if (samples.empty()) return track;
    // The part is as long as the samples, so the loop repeats right where they end. The size has
    // to be read before the samples are moved away on the next line.
    track.parts.push_back({samples.size(), 0, {detail::MusicTrack::Note{}}});
    track.sounds.push_back(std::move(samples));
    return track;
}

// Turns a note's seconds, semitones and pan into the integers the backend mixes with. Gains count
// 16384 as 1: volume 1 with pan 0.5 gives 8192 on the left and 16384 on the right.
detail::MusicTrack::Note Scheduled(const MusicNote& n) {
    detail::MusicTrack::Note note;
    note.frame = Frames(n.at);
    note.sound = n.sound;
    const float volume = std::isfinite(n.volume) ? std::clamp(n.volume, 0.0f, 2.0f) : 0.0f;
    const float pan = std::isfinite(n.pan) ? std::clamp(n.pan, -1.0f, 1.0f) : 0.0f;
    const float semitones = std::isfinite(n.semitones) ? std::clamp(n.semitones, -24.0f, 24.0f) : 0.0f;
    // The playback step in 16.16 fixed point: 0 semitones gives 65536, 12 gives 131072 and -12
    // gives 32768. The clamp to two octaves keeps it between 16384 and 262144.
    note.step = static_cast<uint32_t>(std::lround(65536.0 * std::exp2(semitones / 12.0)));
    // The middle keeps both sides at the note's volume; a pan takes from the far side only.
    note.gainLeft = static_cast<int32_t>(std::lround(16384.0f * volume * std::min(1.0f, 1.0f - pan)));
    note.gainRight = static_cast<int32_t>(std::lround(16384.0f * volume * std::min(1.0f, 1.0f + pan)));
    return note;
}

// Builds the track from whichever form is set and replaces the guess in musicSilent with what was
// really made. Needs an open backend.
void LoadMusic(State& s) {
    detail::MusicTrack track;
    if (s.musicRecipe) {
        track = OneNoteLoop(s.musicRecipe());
    } else if (!s.score.parts.empty()) {
        // A missing recipe still takes a place, as an empty sound, because notes refer to sounds
        // by index.
        for (const Recipe& r : s.score.sounds) track.sounds.push_back(r ? r() : std::vector<int16_t>());
        for (const MusicPart& p : s.score.parts) {
            detail::MusicTrack::Part part{Frames(p.seconds), Frames(p.barSeconds), {}};
            part.notes.reserve(p.notes.size());
            for (const MusicNote& n : p.notes) part.notes.push_back(Scheduled(n));
            track.parts.push_back(std::move(part));
        }
        const float ceiling = std::isfinite(s.score.ceiling) ? std::clamp(s.score.ceiling, 0.0f, 1.0f) : 1.0f;
        track.ceiling = static_cast<int32_t>(std::lround(32767.0f * ceiling));
    } else {
        // Copied and not moved, because the samples are needed again when another output is
        // opened.
        track = OneNoteLoop(s.music);
    }
    bool sounds = false;
    for (const auto& made : track.sounds) sounds = sounds || made.size() > 1;
    // Must come before the track is moved into the backend. Music counts as heard if there is a
    // part and some sound has at least two samples.
    s.musicSilent = !sounds || track.parts.empty();
    s.backend->LoadMusic(std::move(track));
    // The part may have been selected while no backend existed, so it is passed on with each load.
    s.backend->SelectMusicPart(s.musicPart);
}

// Finds the sound or appends a new one. A name registered again keeps its index, so the backend
// loads the new samples under the same number.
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
    // The mix may have changed while no backend was open, so a new one is given the stored gains.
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

// Returns the output really opened, which is Null when the backend cannot be made. Whatever was
// open is closed first, even if None is asked for.
Output Open(Output output) {
    State& s = S();
    Close();
    if (output == Output::None) return Output::None;
    // Reserved up front so that recording a sound in Play does not allocate.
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

// Null counts as open, so after a failed device this does not try again; an explicit Open does.
Output OpenIfClosed() {
    if (S().output == Output::None) return Open(Output::Device);
    return S().output;
}

// Drops the backend but keeps sounds, music, mix and the started flag, so music that was playing
// resumes with the next device.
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
    // Forgets the last start, so the replaced sound can play at once whatever its interval.
    sound.started = false;
    if (s.backend) LoadSound(s, index);
}

// The recipe runs right here if a backend is open, otherwise when one is opened. On the null
// output it does not run at all, and the sound is still recorded as played.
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
    s.score = Music{};
    s.musicSilent = s.music.empty();
    s.musicPart = 0;
    ReloadMusic(s);
}

void SetMusic(Recipe recipe) {
    State& s = S();
    s.music = std::vector<int16_t>();
    s.musicRecipe = std::move(recipe);
    s.score = Music{};
    s.musicSilent = !s.musicRecipe;
    s.musicPart = 0;
    ReloadMusic(s);
}

// Starts again from part 0. The started flag is left alone, so music set while another piece plays
// is heard without a new PlayMusic.
void SetMusic(Music music) {
    State& s = S();
    s.music = std::vector<int16_t>();
    s.musicRecipe = nullptr;
    s.score = std::move(music);
    s.musicSilent = s.score.parts.empty() || s.score.sounds.empty();
    s.musicPart = 0;
    ReloadMusic(s);
}

void SelectMusicPart(std::size_t part) {
    State& s = S();
    // The sample and recipe forms have one part, so for them just part 0 is valid. Parts out of
    // range are ignored.
    const std::size_t parts = s.score.parts.empty() ? 1 : s.score.parts.size();
    if (part >= parts || part == s.musicPart) return;
    s.musicPart = part;
    if (s.backend) s.backend->SelectMusicPart(part);
}

std::size_t SelectedMusicPart() { return S().musicPart; }

// PanOf uses dot products with right and forward as distances, so both should have length 1. The
// half width is that of the picture at distance 1; unusable values become 1.
void SetListener(const glm::vec3& position, const glm::vec3& right, const glm::vec3& forward, float halfWidth) {
    State& s = S();
    s.listener = position;
    s.listenerRight = right;
    s.listenerForward = forward;
    s.listenerHalfWidth = std::isfinite(halfWidth) && halfWidth > 0.01f ? halfWidth : 1.0f;
}

// Across the picture: the sideways distance over the picture's half width at that depth.
// Past the edges (and beside or behind) the larger of the two is the sideways one: ±1.
float PanOf(const glm::vec3& where) {
    const State& s = S();
    const glm::vec3 d = where - s.listener;
    const float across = glm::dot(d, s.listenerRight), ahead = glm::dot(d, s.listenerForward);
    // With a half width of 0.5, a sound 4 ahead and 1 to the right has a reach of 2 and a pan of
    // 0.5. At 3 to the right the reach is 3 and the pan is 1.
    const float reach = std::max(ahead * s.listenerHalfWidth, std::fabs(across));
    // At the listener or straight behind it there is no side to prefer, so the sound goes to the
    // middle.
    if (!(reach > 1e-4f) || !std::isfinite(reach)) return 0.0f;
    return std::clamp(across / reach, -1.0f, 1.0f);
}

// The pan is worked out once, at the start; a later SetListener does not move a sound already
// playing.
void PlayAt(std::string_view name, const glm::vec3& where, float volume, float pitch) { Play(name, volume, pitch, PanOf(where)); }

void Update() {
    State& s = S();
    if (s.backend) s.backend->Update();
}

bool HasMusic() { return !S().musicSilent; }

// Requests that cannot be heard return before the interval check, so they neither delay a later
// sound nor enter the record.
void Play(std::string_view name, float volume, float pitch, float pan) {
    State& s = S();
    if (s.output == Output::None || !EffectsAudible(s)) return;
    const std::size_t index = Find(name);
    if (index == kMissing) return;
    Sound* sound = s.sounds[index].get();
    if (sound->silent) return;
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 2.0f) : 0.0f;
    // A bad pitch falls back to normal speed, while a bad volume becomes 0 and drops the sound.
    pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.25f, 4.0f) : 1.0f;
    pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    if (volume <= 0.0f) return;
    const double now = Now();
    // A refused request does not move lastStart. With an interval of 0.1 and a start at 1.00, a
    // request at 1.05 is dropped and one at 1.12 plays.
    if (sound->started && now - sound->lastStart < sound->options.minInterval) return;
    sound->started = true;
    sound->lastStart = now;
    // The effects gain is passed apart from the volume, so the record holds the sound's own volume
    // whatever the mix.
    if (s.backend) s.backend->Start(index, volume, s.mix.effects, pitch, pan);
    if (s.played.size() < kRecordCapacity) {
        s.played.push_back(PlayRecord{sound->name, now, volume, pitch, pan});
    } else if (!s.warnedRecordFull) {
        s.warnedRecordFull = true;
        log::Warning("Audio record full: later sounds are played but not recorded");
    }
}

// Rewinds just on the change from stopped to started, so calling it again does not restart the
// music.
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
        // Makes the next PlayMusic begin at the start; pausing, in contrast, does not rewind.
        s.backend->RewindMusic();
    }
}

bool MusicStarted() { return S().musicStarted; }
bool MusicAudible() { return MusicAudibleIn(S()); }

void SetMix(const Mix& requested) {
    State& s = S();
    Mix mix{Gain(requested.master), Gain(requested.effects), Gain(requested.music), requested.muted};
    // Compared after cleaning: a NaN is 0 by now, where it would otherwise differ from itself on
    // every call.
    if (mix == s.mix) return;
    s.mix = mix;
    if (!s.backend) return;
    s.backend->SetMaster(mix.master);
    s.backend->SetEffectsGain(mix.effects);
    // Play refuses new sounds by itself, but those already sounding must be stopped. They do not
    // come back when the mix is raised again.
    if (!EffectsAudible(s)) s.backend->StopEffects();
    ApplyMusic(s);
}

Mix CurrentMix() { return S().mix; }

// Effects are cut off and not resumed, while music continues if it was started. The flag is set
// first because ApplyMusic reads it.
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

// Recipes count nothing in sampleBytes, since their samples are not kept here; what the backend
// holds is in deviceBytes.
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

// Back to the initial state, except that the missing-device warning is not given again. The record
// must be emptied too, because its names point into the sounds destroyed here.
void Shutdown() {
    State& s = S();
    Close();
    s.sounds.clear();
    s.music = std::vector<int16_t>();
    s.musicRecipe = nullptr;
    s.score = Music{};
    s.musicSilent = true;
    s.musicPart = 0;
    s.listener = glm::vec3(0.0f);
    s.listenerRight = glm::vec3(1.0f, 0.0f, 0.0f);
    s.listenerForward = glm::vec3(0.0f, 0.0f, 1.0f);
    s.listenerHalfWidth = 1.0f;
    s.mix = Mix{};
    s.paused = false;
    s.musicStarted = false;
    ClearPlayed();
}

// Builds the 44-byte header for 16-bit PCM, or an empty vector if the format or size is not
// supported. Numbers are written byte by byte, low byte first, whatever the host's order.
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
    // The size after the first 8 bytes: 100 stereo frames have 400 data bytes, so this is 436.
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

// Expects frames times channels interleaved samples. Returns false without writing if the header
// is refused; zero frames give a file with just the header.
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
