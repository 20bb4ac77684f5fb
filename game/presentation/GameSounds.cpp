#include "game/presentation/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/audio/audio.h"
#include "engine/synth/synth.h"

namespace game::sounds {
namespace {

using engine::synth::NoteHz;
using engine::synth::Score;
using engine::synth::Tone;
using engine::synth::Wave;

constexpr int kRate = engine::audio::kSampleRate;

// Peak levels leave room for a landing, a pad, ticks and the music at once.
constexpr float kLoud = 0.45f;
constexpr float kMedium = 0.35f;
constexpr float kTick = 0.16f;

Tone T(Wave wave, float hz, float endHz, float duration) {
    Tone t;
    t.wave = wave;
    t.startHz = hz;
    t.endHz = endHz;
    t.duration = duration;
    return t;
}

Tone Pluck(Tone t, float attack, float decay, float sustain, float release, float gain = 1.0f) {
    t.attack = attack;
    t.decay = decay;
    t.sustain = sustain;
    t.release = release;
    t.gain = gain;
    return t;
}

Tone Filtered(Tone t, float fromHz, float toHz) {
    t.lowpassHz = fromHz;
    t.lowpassEndHz = toHz;
    return t;
}

// The same tone on each note in turn, `spacing` seconds apart.
void Arpeggio(Score& s, std::initializer_list<float> notes, float spacing, Tone tone) {
    float at = 0.0f;
    for (float note : notes) {
        tone.startHz = NoteHz(note);
        s.Add(at, tone);
        at += spacing;
    }
}

std::vector<int16_t> Finish(const Score& s, float peak) { return engine::synth::RenderPcm(s, kRate, peak); }

// A short rising hop.
std::vector<int16_t> Jump() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Triangle, 330, 700, 0.17f), 0.004f, 0.07f, 0.35f, 0.06f));
    s.Add(0.0f, Pluck(T(Wave::Sine, 660, 1400, 0.12f), 0.004f, 0.04f, 0.2f, 0.05f, 0.25f));
    return Finish(s, kMedium);
}

// A soft thump with a puff of dust.
std::vector<int16_t> Land() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Sine, 170, 60, 0.16f), 0.002f, 0.05f, 0.0f, 0.06f));
    s.Add(0.0f, Filtered(Pluck(T(Wave::Noise, 1, 0, 0.09f), 0.002f, 0.025f, 0.0f, 0.04f, 0.5f), 1200, 300));
    return Finish(s, kMedium);
}

// A sparkle of three rising notes over a sweep: the colour changes.
std::vector<int16_t> Pad() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Triangle, NoteHz(72), NoteHz(84), 0.2f), 0.005f, 0.08f, 0.2f, 0.08f, 0.35f));
    Arpeggio(s, {79, 86, 91}, 0.055f, Pluck(T(Wave::Sine, 1, 0, 0.24f), 0.003f, 0.07f, 0.0f, 0.1f, 0.8f));
    return Finish(s, kMedium);
}

// A bright little blip, light enough to repeat several times a second.
std::vector<int16_t> Fuel() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Sine, 1320, 1560, 0.055f), 0.002f, 0.015f, 0.0f, 0.03f));
    return Finish(s, kTick);
}

// A dull, lower blip: losing fuel.
std::vector<int16_t> Drain() {
    Score s;
    s.Add(0.0f, Filtered(Pluck(T(Wave::Triangle, 340, 280, 0.065f), 0.002f, 0.02f, 0.0f, 0.03f), 1100, 900));
    return Finish(s, kTick * 0.7f);
}

// Air rushing past while the tunnel turns (the turn takes 0.35 s).
std::vector<int16_t> Turn() {
    Score s;
    s.Add(0.0f, Filtered(Pluck(T(Wave::Noise, 1, 0, 0.42f), 0.14f, 0.0f, 1.0f, 0.24f), 350, 3200));
    s.Add(0.0f, Pluck(T(Wave::Sine, 220, 330, 0.42f), 0.12f, 0.0f, 1.0f, 0.24f, 0.12f));
    return Finish(s, kMedium * 0.8f);
}

// A long falling wobble.
std::vector<int16_t> Fall() {
    Score s;
    Tone slide = Pluck(T(Wave::Triangle, 720, 110, 0.95f), 0.01f, 0.0f, 1.0f, 0.35f);
    slide.vibratoHz = 7.0f;
    slide.vibratoSemitones = 0.6f;
    s.Add(0.0f, slide);
    slide.wave = Wave::Sine;
    slide.gain = 0.3f;
    s.Add(0.0f, slide);
    return Finish(s, kMedium);
}

// A quick fanfare up the major chord, ending on a held note.
std::vector<int16_t> FinishLine() {
    Score s;
    Arpeggio(s, {72, 76, 79, 84}, 0.07f, Filtered(Pluck(T(Wave::Square, 1, 0, 0.32f), 0.004f, 0.1f, 0.25f, 0.12f, 0.6f), 3200, 2000));
    s.Add(0.28f, Pluck(T(Wave::Sine, NoteHz(84), 0, 0.5f), 0.005f, 0.18f, 0.0f, 0.2f, 0.7f));
    s.Add(0.28f, Pluck(T(Wave::Sine, NoteHz(91), 0, 0.4f), 0.005f, 0.12f, 0.0f, 0.2f, 0.3f));
    return Finish(s, kLoud);
}

// The hatch shuts: a rising whump.
std::vector<int16_t> Board() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Sine, 180, 440, 0.26f), 0.01f, 0.1f, 0.4f, 0.1f));
    s.Add(0.0f, Filtered(Pluck(T(Wave::Noise, 1, 0, 0.22f), 0.01f, 0.06f, 0.2f, 0.1f, 0.45f), 700, 1800));
    s.Add(0.12f, Pluck(T(Wave::Sine, NoteHz(84), 0, 0.2f), 0.003f, 0.06f, 0.0f, 0.08f, 0.3f));
    return Finish(s, kMedium);
}

// The engine surges: short, since it comes with every ring.
std::vector<int16_t> Boost() {
    Score s;
    s.Add(0.0f, Filtered(Pluck(T(Wave::Saw, 140, 420, 0.45f), 0.02f, 0.0f, 1.0f, 0.25f), 700, 3500));
    s.Add(0.0f, Filtered(Pluck(T(Wave::Noise, 1, 0, 0.4f), 0.03f, 0.12f, 0.3f, 0.25f, 0.45f), 900, 4000));
    return Finish(s, kMedium * 0.85f);
}

// A bell: a fundamental, an inharmonic partial that dies quickly, an octave below.
std::vector<int16_t> Ring() {
    Score s;
    const float hz = NoteHz(72);
    s.Add(0.0f, Pluck(T(Wave::Sine, hz, 0, 0.5f), 0.002f, 0.16f, 0.0f, 0.2f));
    s.Add(0.0f, Pluck(T(Wave::Sine, hz * 2.76f, 0, 0.25f), 0.002f, 0.05f, 0.0f, 0.1f, 0.3f));
    s.Add(0.0f, Pluck(T(Wave::Sine, hz * 0.5f, 0, 0.5f), 0.004f, 0.2f, 0.0f, 0.2f, 0.25f));
    return Finish(s, kMedium);
}

// A deep, round gong.
std::vector<int16_t> Planet() {
    Score s;
    Tone body = Pluck(T(Wave::Sine, NoteHz(55), 0, 1.1f), 0.01f, 0.4f, 0.0f, 0.4f);
    body.vibratoHz = 5.0f;
    body.vibratoSemitones = 0.1f;
    s.Add(0.0f, body);
    s.Add(0.0f, Pluck(T(Wave::Sine, NoteHz(62), 0, 0.9f), 0.01f, 0.3f, 0.0f, 0.35f, 0.5f));
    s.Add(0.0f, Pluck(T(Wave::Sine, NoteHz(74), 0, 0.6f), 0.01f, 0.18f, 0.0f, 0.25f, 0.3f));
    s.Add(0.0f, Pluck(T(Wave::Triangle, NoteHz(43), 0, 1.0f), 0.02f, 0.4f, 0.0f, 0.4f, 0.3f));
    return Finish(s, kLoud);
}

// Up the chord and a ringing major chord with the bass under it.
std::vector<int16_t> Complete() {
    Score s;
    Arpeggio(s, {79, 84, 88, 91}, 0.12f, Filtered(Pluck(T(Wave::Square, 1, 0, 0.2f), 0.004f, 0.08f, 0.3f, 0.08f, 0.5f), 3500, 2500));
    for (float note : {84.0f, 88.0f, 91.0f, 96.0f}) {
        s.Add(0.5f, Pluck(T(Wave::Triangle, NoteHz(note), 0, 1.0f), 0.006f, 0.35f, 0.12f, 0.4f, 0.4f));
    }
    s.Add(0.5f, Pluck(T(Wave::Triangle, NoteHz(48), 0, 1.0f), 0.01f, 0.4f, 0.2f, 0.4f, 0.6f));
    return Finish(s, kLoud);
}

// A soft pop.
std::vector<int16_t> Button() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Sine, 900, 620, 0.07f), 0.002f, 0.025f, 0.0f, 0.035f));
    s.Add(0.0f, Pluck(T(Wave::Triangle, 1800, 1500, 0.03f), 0.001f, 0.01f, 0.0f, 0.015f, 0.2f));
    return Finish(s, kTick * 1.6f);
}

// How soon a sound may start again. Ticks come with every contact step: a few a second is
// enough. A runner settling on the floor after a turn touches down twice in a few frames:
// one thud.
engine::audio::SoundOptions OptionsFor(std::string_view name) {
    engine::audio::SoundOptions o;
    if (name == kLand) o.minInterval = 0.25f;
    if (name == kFuel) o.minInterval = 0.09f;
    if (name == kDrain) o.minInterval = 0.12f;
    if (name == kTurn || name == kBoost) o.minInterval = 0.2f;
    if (name == kComplete || name == kFinish || name == kFall) o.minInterval = 0.5f;
    return o;
}

}  // namespace

std::vector<int16_t> Synthesise(std::string_view name) {
    if (name == kJump) return Jump();
    if (name == kLand) return Land();
    if (name == kPad) return Pad();
    if (name == kFuel) return Fuel();
    if (name == kDrain) return Drain();
    if (name == kTurn) return Turn();
    if (name == kFall) return Fall();
    if (name == kFinish) return FinishLine();
    if (name == kBoard) return Board();
    if (name == kBoost) return Boost();
    if (name == kRing) return Ring();
    if (name == kPlanet) return Planet();
    if (name == kComplete) return Complete();
    if (name == kButton) return Button();
    return {};
}

// Four bars at 112 beats a minute over C, A minor, F and G: a soft kick, a bass, chord
// plucks on the off-beats, a shaker and a marimba-like tune. The score loops, so a tail past
// the last bar lands at the start and the loop has no seam.
std::vector<int16_t> MusicLoop() {
    constexpr float kBeat = 60.0f / 112.0f;
    constexpr int kBars = 4;
    Score s;
    s.seconds = kBeat * 4 * kBars;
    s.loop = true;
    auto at = [&](int bar, float beat) { return (bar * 4 + beat) * kBeat; };
    auto add = [&](float time, const Tone& t) { s.Add(time, t); };

    const float roots[kBars] = {48, 45, 41, 43};
    const float chords[kBars][3] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {55, 59, 62}};
    struct Note {
        int bar;
        float beat, midi, beats;
    };
    static constexpr Note kTune[] = {
        {0, 0, 76, 1},   {0, 1, 79, 0.5f}, {0, 1.5f, 81, 0.5f}, {0, 2, 79, 1},    {0, 3, 76, 1},
        {1, 0, 72, 1},   {1, 1, 76, 0.5f}, {1, 1.5f, 74, 0.5f}, {1, 2, 72, 1.5f}, {1, 3.5f, 69, 0.5f},
        {2, 0, 69, 1},   {2, 1, 72, 0.5f}, {2, 1.5f, 74, 0.5f}, {2, 2, 77, 1},    {2, 3, 76, 1},
        {3, 0, 74, 1.5f}, {3, 1.5f, 76, 0.5f}, {3, 2, 79, 1},   {3, 3, 74, 0.5f}, {3, 3.5f, 71, 0.5f},
    };

    for (int bar = 0; bar < kBars; ++bar) {
        for (float beat : {0.0f, 2.0f}) {
            add(at(bar, beat), Pluck(T(Wave::Sine, 120, 45, 0.22f), 0.002f, 0.06f, 0.0f, 0.08f, 0.55f));
            add(at(bar, beat), Pluck(T(Wave::Triangle, NoteHz(roots[bar]), 0, kBeat * 1.6f), 0.006f, 0.3f, 0.45f, 0.12f, 0.55f));
        }
        add(at(bar, 3.5f), Pluck(T(Wave::Triangle, NoteHz(roots[bar] + 7), 0, kBeat * 0.45f), 0.006f, 0.1f, 0.4f, 0.06f, 0.35f));
        for (int beat = 0; beat < 4; ++beat) {
            for (float note : chords[bar]) {
                add(at(bar, beat + 0.5f),
                    Filtered(Pluck(T(Wave::Square, NoteHz(note), 0, kBeat * 0.45f), 0.004f, 0.06f, 0.15f, 0.06f, 0.16f), 2200, 1200));
            }
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            Tone shaker = Filtered(Pluck(T(Wave::Noise, 1, 0, 0.05f), 0.003f, 0.012f, 0.0f, 0.03f, eighth % 2 ? 0.12f : 0.07f), 9000, 7000);
            shaker.seed = static_cast<uint32_t>(bar * 8 + eighth + 7);
            add(at(bar, eighth * 0.5f), shaker);
        }
    }
    for (const Note& n : kTune) {
        const float hz = NoteHz(n.midi);
        const float length = std::max(0.18f, n.beats * kBeat * 0.9f);
        add(at(n.bar, n.beat), Pluck(T(Wave::Sine, hz, 0, length), 0.003f, 0.16f, 0.05f, 0.08f, 0.5f));
        add(at(n.bar, n.beat), Pluck(T(Wave::Sine, hz * 4.0f, 0, 0.08f), 0.002f, 0.02f, 0.0f, 0.04f, 0.08f));
    }
    return engine::synth::RenderPcm(s, kRate, 0.28f);
}

// As recipes: a run that plays nothing (headless, the tests) synthesises nothing, and one
// that does keeps each buffer once, in the output. The music first: while its buffer is
// handed over, the largest of all, no effect is held yet.
void RegisterAll() {
    if (!engine::audio::HasMusic()) engine::audio::SetMusic(engine::audio::Recipe(MusicLoop));
    for (std::string_view name : kAll) {
        if (!engine::audio::IsRegistered(name)) {
            engine::audio::Register(std::string(name), engine::audio::Recipe([name] { return Synthesise(name); }), OptionsFor(name));
        }
    }
}

}  // namespace game::sounds
