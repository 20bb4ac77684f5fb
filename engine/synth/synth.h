// engine/synth — building blocks for sounds made in code: tones with a pitch glide, an
// envelope and an optional low-pass, summed into a sound.
//
// Every tone starts and ends at exactly zero (a smooth attack and release, never shorter than
// 1 ms), so a sound built from tones never clicks. A sound is a sum of tones, so chords,
// arpeggios and whole bars of music are lists of them. A looping sound folds whatever runs
// past its end back to its start: a loop built that way has no seam. Noise is deterministic
// (its own seed), so a sound is the same every start-up.
//
// Two ways to make samples:
//   Score + RenderPcm  the whole sound straight into the 16-bit buffer that is played, in
//                      short blocks: no float copy of the sound is ever made. This is the
//                      start-up path; about half a millisecond per second of tone.
//   AddTone            one tone added into a float buffer the caller keeps (tests, tools).
// Both allocate; neither belongs in a frame.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::synth {

enum class Wave {
    Sine,
    Triangle,  // soft, hollow
    Square,    // odd harmonics, limited so they stay below the Nyquist frequency
    Saw,       // all harmonics, limited likewise
    Noise,     // white; shape it with the low-pass
};

struct Tone {
    Wave wave = Wave::Sine;
    float startHz = 440.0f;
    float endHz = 0.0f;        // glide target over the tone (exponential); 0: no glide
    float duration = 0.2f;     // seconds, release included
    float attack = 0.005f;     // seconds to full level
    float decay = 0.0f;        // time constant of the fall towards sustain after the attack; 0: hold
    float sustain = 1.0f;      // level the decay falls to
    float release = 0.03f;     // seconds of fade at the end
    float gain = 0.5f;
    float vibratoHz = 0.0f;
    float vibratoSemitones = 0.0f;
    float lowpassHz = 0.0f;    // low-pass cutoff (12 dB an octave); 0: none
    float lowpassEndHz = 0.0f; // cutoff glide target; 0: fixed
    uint32_t seed = 1;         // for Noise
};

// Frequency of a MIDI note number (69 is A4, 440 Hz).
float NoteHz(float midiNote);
std::size_t Frames(float seconds, int sampleRate);

// A sound as tones at their start times.
struct Score {
    struct Placed {
        float start = 0.0f;  // seconds; below 0 counts as 0
        Tone tone;
    };
    // Length in seconds. Without loop the sound lasts at least this long and until its last
    // tone ends. With loop it is exactly this long and tones running past the end go on
    // at the start.
    float seconds = 0.0f;
    bool loop = false;
    std::vector<Placed> tones;

    void Add(float startSeconds, const Tone& tone) { tones.push_back({startSeconds, tone}); }
};

// The score as 16-bit samples with its loudest sample at `peak` of full scale (a silent
// score stays silent). Within a step of the 16-bit grid of summing every tone in float and
// scaling after.
std::vector<int16_t> RenderPcm(const Score& score, int sampleRate, float peak);

// Adds the tone into out starting at startSeconds. out grows to fit unless wrap is set.
void AddTone(std::vector<float>& out, float startSeconds, const Tone& tone, int sampleRate, bool wrap = false);
// Largest absolute sample.
float Peak(const std::vector<float>& samples);
// Scales so the peak is `peak` (a silent buffer stays silent).
void NormalizePeak(std::vector<float>& samples, float peak);

}  // namespace engine::synth
