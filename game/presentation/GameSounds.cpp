#include "game/presentation/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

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
constexpr float kLoud = 0.495f;
constexpr float kMedium = 0.48f;
constexpr float kTick = 0.16f;
constexpr float kFuelTick = 0.09f;  // many a second: well under the music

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

// A soft round drop, light enough to repeat several times a second; played higher as the
// tank fills (PlayFuelTick).
std::vector<int16_t> Fuel() {
    Score s;
    s.Add(0.0f, Pluck(T(Wave::Sine, NoteHz(79), NoteHz(79.5f), 0.08f), 0.004f, 0.025f, 0.0f, 0.04f));
    s.Add(0.0f, Pluck(T(Wave::Triangle, NoteHz(67), 0, 0.06f), 0.004f, 0.02f, 0.0f, 0.03f, 0.3f));
    return Finish(s, kFuelTick);
}

// A dull, lower blip: losing fuel.
std::vector<int16_t> Drain() {
    Score s;
    s.Add(0.0f, Filtered(Pluck(T(Wave::Triangle, 340, 280, 0.065f), 0.002f, 0.02f, 0.0f, 0.03f), 1100, 900));
    return Finish(s, kFuelTick * 0.8f);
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

// ---------------------------------------------------------------- music
//
// The music is a score the mixer plays from one short buffer per instrument: a note of each
// (played higher or lower by resampling, within about an octave of where it was made) and
// each drum. 112 beats a minute in C major, three parts:
//   kMusicRun     16 bars, 34 s: a tune (A), the tune again with an answer (A'), a second
//                 tune higher over other chords (B), and a breakdown that builds back (C).
//   kMusicFlight  8 bars: four to the floor, sixteenth arpeggios and a bell tune on top.
//   kMusicEnd     4 bars: slow pad chords and a few bell notes under the end screens.

namespace {

constexpr float kBeat = 60.0f / 112.0f;
constexpr float kBar = 4.0f * kBeat;
// Every note's volume is a share of this: the music alone sits about 3 LU under a round's
// -16 LUFS, so the effects are heard over it.
constexpr float kMusicLevel = 0.44f;
// The music's peaks stay under -4 dBFS, so an effect over them stays under -1 dBTP.
constexpr float kMusicCeiling = 0.63f;

enum Instrument : uint16_t { kKick, kSnare, kHat, kOpenHat, kBass, kPluck, kLead, kPad, kBell, kArp, kInstruments };

// The note each instrument's buffer is made at; drums at 0 are played as they are.
constexpr float kMadeAt[kInstruments] = {0, 0, 0, 0, 43, 62, 76, 60, 84, 72};

Tone At(Tone t, float midi) {
    t.startHz = NoteHz(midi);
    return t;
}

std::vector<int16_t> InstrumentSound(Instrument i) {
    Score s;
    switch (i) {
        case kKick:
            s.Add(0.0f, Pluck(T(Wave::Sine, 150, 42, 0.3f), 0.002f, 0.09f, 0.0f, 0.1f));
            s.Add(0.0f, Filtered(Pluck(T(Wave::Noise, 1, 0, 0.02f), 0.001f, 0.006f, 0.0f, 0.01f, 0.35f), 3000, 1500));
            break;
        case kSnare: {
            Tone body = Filtered(Pluck(T(Wave::Noise, 1, 0, 0.2f), 0.001f, 0.05f, 0.0f, 0.08f), 6000, 2500);
            body.seed = 11;
            s.Add(0.0f, body);
            s.Add(0.0f, Pluck(T(Wave::Triangle, 230, 170, 0.09f), 0.001f, 0.03f, 0.0f, 0.04f, 0.6f));
            break;
        }
        case kHat: {
            Tone hat = Filtered(Pluck(T(Wave::Noise, 1, 0, 0.05f), 0.001f, 0.012f, 0.0f, 0.03f), 11000, 8000);
            hat.seed = 5;
            s.Add(0.0f, hat);
            break;
        }
        case kOpenHat: {
            Tone hat = Filtered(Pluck(T(Wave::Noise, 1, 0, 0.22f), 0.002f, 0.07f, 0.1f, 0.1f), 10000, 7000);
            hat.seed = 9;
            s.Add(0.0f, hat);
            break;
        }
        case kBass:
            s.Add(0.0f, At(Pluck(T(Wave::Triangle, 1, 0, 0.9f), 0.005f, 0.3f, 0.45f, 0.15f), kMadeAt[kBass]));
            s.Add(0.0f, At(Pluck(T(Wave::Sine, 1, 0, 0.9f), 0.005f, 0.4f, 0.5f, 0.15f, 0.6f), kMadeAt[kBass] - 12));
            break;
        case kPluck:
            s.Add(0.0f, At(Filtered(Pluck(T(Wave::Square, 1, 0, 0.3f), 0.004f, 0.06f, 0.15f, 0.08f), 2200, 1100), kMadeAt[kPluck]));
            break;
        case kLead: {
            const float hz = NoteHz(kMadeAt[kLead]);
            s.Add(0.0f, Pluck(T(Wave::Sine, hz, 0, 0.6f), 0.003f, 0.18f, 0.05f, 0.12f));
            s.Add(0.0f, Pluck(T(Wave::Sine, hz * 4.0f, 0, 0.08f), 0.002f, 0.02f, 0.0f, 0.04f, 0.16f));
            s.Add(0.0f, Pluck(T(Wave::Triangle, hz, 0, 0.5f), 0.003f, 0.1f, 0.0f, 0.12f, 0.25f));
            break;
        }
        case kPad: {
            Tone pad = At(Filtered(Pluck(T(Wave::Saw, 1, 0, 2.2f), 0.25f, 0.0f, 1.0f, 0.9f, 0.5f), 1400, 700), kMadeAt[kPad]);
            pad.vibratoHz = 4.5f;
            pad.vibratoSemitones = 0.08f;
            s.Add(0.0f, pad);
            s.Add(0.0f, At(Pluck(T(Wave::Triangle, 1, 0, 2.2f), 0.3f, 0.0f, 1.0f, 0.9f, 0.6f), kMadeAt[kPad]));
            break;
        }
        case kBell: {
            const float hz = NoteHz(kMadeAt[kBell]);
            s.Add(0.0f, Pluck(T(Wave::Sine, hz, 0, 0.9f), 0.002f, 0.3f, 0.0f, 0.3f));
            s.Add(0.0f, Pluck(T(Wave::Sine, hz * 2.76f, 0, 0.3f), 0.002f, 0.06f, 0.0f, 0.12f, 0.25f));
            s.Add(0.0f, Pluck(T(Wave::Sine, hz * 0.5f, 0, 0.9f), 0.004f, 0.35f, 0.0f, 0.3f, 0.2f));
            break;
        }
        case kArp:
            s.Add(0.0f, At(Filtered(Pluck(T(Wave::Saw, 1, 0, 0.16f), 0.002f, 0.04f, 0.1f, 0.05f), 3200, 1200), kMadeAt[kArp]));
            break;
        case kInstruments: break;
    }
    return engine::synth::RenderPcm(s, kRate, 0.9f);
}

struct Chord {
    float root;
    float notes[3];
};
constexpr Chord kC{48, {60, 64, 67}}, kAm{45, {57, 60, 64}}, kF{41, {57, 60, 65}}, kG{43, {55, 59, 62}},
    kEm{40, {55, 59, 64}}, kDm{38, {57, 62, 65}};

// A tune as notes in a phrase of four bars: bar, beat, note, length in beats.
struct TuneNote {
    int bar;
    float beat, midi, beats;
};
constexpr TuneNote kTuneA[] = {
    {0, 0, 76, 1},    {0, 1, 79, 0.5f},    {0, 1.5f, 81, 0.5f}, {0, 2, 79, 1},      {0, 3, 76, 1},
    {1, 0, 72, 1},    {1, 1, 76, 0.5f},    {1, 1.5f, 74, 0.5f}, {1, 2, 72, 1.5f},   {1, 3.5f, 69, 0.5f},
    {2, 0, 69, 1},    {2, 1, 72, 0.5f},    {2, 1.5f, 74, 0.5f}, {2, 2, 77, 1},      {2, 3, 76, 1},
    {3, 0, 74, 1.5f}, {3, 1.5f, 76, 0.5f}, {3, 2, 79, 1},       {3, 3, 74, 0.5f},   {3, 3.5f, 71, 0.5f},
};
constexpr TuneNote kTuneAnswer[] = {
    {0, 0, 76, 1},    {0, 1, 79, 0.5f},    {0, 1.5f, 81, 0.5f}, {0, 2, 84, 1},      {0, 3, 81, 1},
    {1, 0, 79, 1},    {1, 1, 76, 0.5f},    {1, 1.5f, 74, 0.5f}, {1, 2, 72, 1},      {1, 3, 76, 1},
    {2, 0, 77, 1},    {2, 1, 76, 0.5f},    {2, 1.5f, 74, 0.5f}, {2, 2, 72, 1},      {2, 3, 69, 1},
    {3, 0, 71, 1},    {3, 1, 74, 1},       {3, 2, 72, 2},
};
constexpr TuneNote kTuneB[] = {
    {0, 0, 81, 0.5f}, {0, 0.5f, 79, 0.5f}, {0, 1, 77, 1},       {0, 2, 72, 1},      {0, 3, 77, 1},
    {1, 0, 79, 0.5f}, {1, 0.5f, 77, 0.5f}, {1, 1, 76, 1},       {1, 2, 74, 1},      {1, 3, 71, 1},
    {2, 0, 76, 1.5f}, {2, 1.5f, 79, 0.5f}, {2, 2, 83, 1},       {2, 3, 79, 1},
    {3, 0, 81, 1},    {3, 1, 76, 1},       {3, 2, 72, 1},       {3, 3, 74, 1},
};
constexpr TuneNote kTuneBreak[] = {
    {0, 0, 74, 2},    {0, 2, 77, 1},       {0, 3, 81, 1},
    {1, 0, 79, 3},    {1, 3, 74, 1},
    {2, 0, 76, 1},    {2, 1, 72, 1},       {2, 2, 79, 2},
    {3, 0, 74, 0.5f}, {3, 0.5f, 76, 0.5f}, {3, 1, 77, 0.5f},    {3, 1.5f, 79, 0.5f}, {3, 2, 81, 0.5f}, {3, 2.5f, 83, 0.5f}, {3, 3, 84, 1},
};
constexpr TuneNote kTuneFlight[] = {
    {0, 0, 81, 2}, {0, 2, 84, 2}, {1, 0, 84, 2}, {1, 2, 81, 1}, {1, 3, 77, 1}, {2, 0, 79, 4}, {3, 0, 79, 2}, {3, 2, 83, 2},
};
constexpr TuneNote kTuneFlightHigh[] = {
    {0, 0, 88, 2}, {0, 2, 84, 2}, {1, 0, 89, 2}, {1, 2, 88, 1}, {1, 3, 84, 1}, {2, 0, 84, 2}, {2, 2, 79, 2}, {3, 0, 86, 2}, {3, 2, 83, 2},
};
constexpr TuneNote kTuneEnd[] = {
    {0, 0, 77, 2}, {0, 2, 76, 2}, {1, 0, 74, 2}, {1, 2, 71, 2}, {2, 0, 72, 4},
};

// Writes notes into one part, bar by bar.
class PartWriter {
public:
    explicit PartWriter(engine::audio::MusicPart& part) : part_(part) {}
    void Note(int bar, float beat, Instrument i, float midi, float volume, float pan = 0.0f) {
        engine::audio::MusicNote n;
        n.at = bar * kBar + beat * kBeat;
        n.sound = i;
        n.volume = volume * kMusicLevel;
        n.semitones = kMadeAt[i] > 0.0f ? midi - kMadeAt[i] : 0.0f;
        n.pan = pan;
        part_.notes.push_back(n);
    }
    void Drum(int bar, float beat, Instrument i, float volume, float pan = 0.0f) { Note(bar, beat, i, 0.0f, volume, pan); }
    void Tune(int firstBar, std::span<const TuneNote> tune, Instrument i, float volume, float pan, float transpose = 0.0f) {
        for (const TuneNote& n : tune) Note(firstBar + n.bar, n.beat, i, n.midi + transpose, volume, pan);
    }
    // The chord on the off-beats, spread a little across the picture.
    void Plucks(int bar, const Chord& c, float volume) {
        for (int beat = 0; beat < 4; ++beat) {
            for (int k = 0; k < 3; ++k) Note(bar, beat + 0.5f, kPluck, c.notes[k], volume, -0.35f + 0.2f * static_cast<float>(k));
        }
    }
    void PadChord(int bar, const Chord& c, float volume) {
        for (int k = 0; k < 3; ++k) Note(bar, 0.0f, kPad, c.notes[k], volume, 0.4f * static_cast<float>(k - 1));
    }
    // Eighths of the shaker, leaning left and right in turn.
    void Shaker(int bar, float volume) {
        for (int e = 0; e < 8; ++e) Drum(bar, 0.5f * static_cast<float>(e), kHat, (e % 2 ? 1.0f : 0.6f) * volume, e % 2 ? 0.4f : -0.4f);
    }

private:
    engine::audio::MusicPart& part_;
};

engine::audio::MusicPart RunPart() {
    engine::audio::MusicPart part;
    part.seconds = 16 * kBar;
    part.barSeconds = kBar;
    PartWriter w(part);
    const Chord* chords[16] = {&kC, &kAm, &kF, &kG, &kC, &kAm, &kF, &kG, &kF, &kG, &kEm, &kAm, &kDm, &kG, &kC, &kG};
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& c = *chords[bar];
        const int phrase = bar / 4;
        const bool breakdown = bar == 12 || bar == 13;
        if (!breakdown) {
            w.Drum(bar, 0, kKick, 0.9f);
            w.Drum(bar, 2, kKick, 0.9f);
            if (phrase == 2) w.Drum(bar, 1.5f, kKick, 0.6f);
            if (bar >= 14) {
                w.Drum(bar, 1, kKick, 0.8f);
                w.Drum(bar, 3, kKick, 0.8f);
            }
            if (phrase >= 1) {
                w.Drum(bar, 1, kSnare, 0.55f, 0.1f);
                w.Drum(bar, 3, kSnare, 0.55f, 0.1f);
            }
            w.Plucks(bar, c, phrase == 2 ? 0.2f : 0.17f);
        } else {
            w.PadChord(bar, c, 0.3f);
        }
        if (bar == 15) {  // a roll into the top of the loop
            for (int k = 0; k < 8; ++k) w.Drum(bar, 2.0f + 0.25f * static_cast<float>(k), kSnare, 0.25f + 0.04f * static_cast<float>(k), 0.1f);
        }
        // The bass: on the beats of the chord, eighths in the second tune, long in the breakdown.
        if (breakdown) {
            w.Note(bar, 0, kBass, c.root, 0.7f);
            w.Note(bar, 2, kBass, c.root, 0.5f);
        } else if (phrase == 2) {
            for (int e = 0; e < 8; ++e) w.Note(bar, 0.5f * static_cast<float>(e), kBass, c.root + (e % 2 ? 12.0f : 0.0f), e % 2 ? 0.4f : 0.6f);
        } else {
            w.Note(bar, 0, kBass, c.root, 0.65f);
            w.Note(bar, 2, kBass, c.root, 0.6f);
            w.Note(bar, 3.5f, kBass, c.root + 7, 0.4f);
        }
        w.Shaker(bar, breakdown ? 0.3f : 0.22f);
        if (phrase == 2) w.Drum(bar, 3.5f, kOpenHat, 0.2f, 0.3f);
    }
    w.Tune(0, kTuneA, kLead, 0.5f, 0.15f);
    w.Tune(4, kTuneAnswer, kLead, 0.5f, 0.15f);
    w.Tune(8, kTuneB, kLead, 0.5f, 0.2f);
    w.Tune(8, kTuneB, kBell, 0.12f, -0.3f, -12.0f);  // a bell an octave down doubles the second tune
    w.Tune(12, kTuneBreak, kBell, 0.35f, 0.2f);
    return part;
}

engine::audio::MusicPart FlightPart() {
    engine::audio::MusicPart part;
    part.seconds = 8 * kBar;
    part.barSeconds = kBar;
    PartWriter w(part);
    const Chord* chords[4] = {&kAm, &kF, &kC, &kG};
    for (int bar = 0; bar < 8; ++bar) {
        const Chord& c = *chords[bar % 4];
        for (int beat = 0; beat < 4; ++beat) {
            w.Drum(bar, static_cast<float>(beat), kKick, 0.85f);
            w.Drum(bar, beat + 0.5f, kOpenHat, 0.16f, 0.35f);
        }
        w.Drum(bar, 1, kSnare, 0.5f, 0.1f);
        w.Drum(bar, 3, kSnare, 0.5f, 0.1f);
        for (int e = 0; e < 8; ++e) w.Note(bar, 0.5f * static_cast<float>(e), kBass, c.root + (e % 2 ? 12.0f : 0.0f), 0.5f);
        // Up and down the chord in sixteenths, swinging from left to right.
        const float arp[8] = {c.notes[0], c.notes[1], c.notes[2], c.notes[0] + 12, c.notes[1] + 12, c.notes[2], c.notes[1], c.notes[0] + 12};
        for (int k = 0; k < 16; ++k) w.Note(bar, 0.25f * static_cast<float>(k), kArp, arp[k % 8], k % 4 == 0 ? 0.22f : 0.15f, 0.5f * std::sin(0.39f * static_cast<float>(k)));
    }
    w.Tune(0, kTuneFlight, kBell, 0.4f, 0.15f);
    w.Tune(4, kTuneFlightHigh, kBell, 0.4f, 0.15f);
    return part;
}

engine::audio::MusicPart EndPart() {
    engine::audio::MusicPart part;
    part.seconds = 4 * kBar;
    part.barSeconds = kBar;
    PartWriter w(part);
    const Chord* chords[4] = {&kF, &kG, &kC, &kC};
    for (int bar = 0; bar < 4; ++bar) {
        w.PadChord(bar, *chords[bar], 0.35f);
        w.Note(bar, 0, kBass, chords[bar]->root, 0.5f);
    }
    w.Tune(0, kTuneEnd, kBell, 0.35f, 0.2f);
    w.Tune(0, kTuneEnd, kLead, 0.15f, -0.2f, -12.0f);
    return part;
}

}  // namespace

engine::audio::Music Music() {
    engine::audio::Music music;
    for (uint16_t i = 0; i < kInstruments; ++i) music.sounds.push_back([i] { return InstrumentSound(static_cast<Instrument>(i)); });
    music.parts.resize(kMusicParts);
    music.parts[kMusicRun] = RunPart();
    music.parts[kMusicFlight] = FlightPart();
    music.parts[kMusicEnd] = EndPart();
    music.ceiling = kMusicCeiling;
    return music;
}

// Soft, and never the same twice running: the pitch climbs a pentatonic scale with the fuel
// (falls with it while draining), and the ticks are accented in a pattern of four.
void PlayFuelTick(bool gaining, int fuel, int tank, const glm::vec3& where) {
    static constexpr float kPentatonic[5] = {0, 2, 4, 7, 9};
    static constexpr float kAccent[4] = {1.0f, 0.6f, 0.8f, 0.55f};
    static int count = 0;
    const int degree = std::clamp(tank > 0 ? fuel * 7 / tank : 0, 0, 7);  // an octave and a half
    const float semitones = 12.0f * static_cast<float>(degree / 5) + kPentatonic[degree % 5] - 5.0f;
    const float pitch = std::exp2(semitones / 12.0f);
    const float volume = kAccent[count++ % 4];
    if (gaining) {
        engine::audio::PlayAt(kFuel, where, volume, pitch);
    } else {
        engine::audio::PlayAt(kDrain, where, volume, std::sqrt(pitch));
    }
}

// As recipes: a run that plays nothing (headless, the tests) synthesises nothing, and one
// that does keeps each buffer once, in the output.
void RegisterAll() {
    if (!engine::audio::HasMusic()) engine::audio::SetMusic(Music());
    for (std::string_view name : kAll) {
        if (!engine::audio::IsRegistered(name)) {
            engine::audio::Register(std::string(name), engine::audio::Recipe([name] { return Synthesise(name); }), OptionsFor(name));
        }
    }
}

}  // namespace game::sounds
