#include "engine/synth/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// 0 to 1 with zero slope at both ends, like a raised cosine but cheaper.
double Smooth(double x) { return x * x * (3.0 - 2.0 * x); }

struct Partials {
    bool oddOnly = false;  // square and triangle: harmonics 1, 3, 5, ...
    int count = 0;
    double weight[8] = {};
};

// Band-limited shapes as sums of a few harmonics, kept below the Nyquist frequency (or
// what a low-pass leaves) of the highest pitch the tone reaches.
Partials PartialsOf(Wave wave, double maxHz, double limitHz) {
    Partials p;
    p.oddOnly = wave == Wave::Triangle || wave == Wave::Square;
    const int most = wave == Wave::Triangle ? 4 : (wave == Wave::Square ? 6 : 8);
    for (int k = 0; k < most; ++k) {
        const int n = p.oddOnly ? 2 * k + 1 : k + 1;
        if (n * maxHz >= limitHz) break;
        switch (wave) {
            case Wave::Triangle: p.weight[k] = (k % 2 == 0 ? 1.0 : -1.0) * 0.8106 / (n * n); break;
            case Wave::Square: p.weight[k] = 0.7 / n; break;
            case Wave::Saw: p.weight[k] = 0.55 / n; break;
            default: break;
        }
        p.count = k + 1;
    }
    return p;
}

// sin(n x) from sin x and cos x by the Chebyshev recurrence, in steps of one harmonic or,
// for odd-only shapes, of two (sin((n+2)x) = 2 cos(2x) sin(nx) - sin((n-2)x)).
double SumPartials(const Partials& p, double sinPhase, double cosPhase) {
    const double twoCos = p.oddOnly ? 2.0 * (2.0 * cosPhase * cosPhase - 1.0) : 2.0 * cosPhase;
    double previous = p.oddOnly ? -sinPhase : 0.0, current = sinPhase, sum = 0.0;
    for (int k = 0; k < p.count; ++k) {
        sum += p.weight[k] * current;
        const double next = twoCos * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

}  // namespace

float NoteHz(float midiNote) { return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f); }

std::size_t Frames(float seconds, int sampleRate) {
    if (!(seconds > 0.0f) || sampleRate <= 0) return 0;
    return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * sampleRate));
}

void AddTone(std::vector<float>& out, float startSeconds, const Tone& t, int sampleRate, bool wrap) {
    const std::size_t frames = Frames(t.duration, sampleRate);
    if (frames == 0 || sampleRate <= 0 || !(t.startHz > 0.0f)) return;
    const std::size_t start = Frames(std::max(0.0f, startSeconds), sampleRate);
    if (wrap && out.empty()) return;
    if (!wrap && out.size() < start + frames) out.resize(start + frames, 0.0f);

    const double rate = sampleRate;
    const double endHz = t.endHz > 0.0f ? t.endHz : t.startHz;
    const double vibrato = t.vibratoHz > 0.0f ? std::pow(2.0, t.vibratoSemitones / 12.0) : 1.0;
    const double cutoffEnd = t.lowpassEndHz > 0.0f ? t.lowpassEndHz : t.lowpassHz;
    // Harmonics a low-pass would take away anyway (two octaves above its cutoff) are not made.
    const double limitHz = t.lowpassHz > 0.0f ? std::min(0.5 * sampleRate, 4.0 * std::max<double>(t.lowpassHz, cutoffEnd)) : 0.5 * sampleRate;
    const Partials partials = PartialsOf(t.wave, std::max<double>(t.startHz, endHz) * vibrato, limitHz);
    // Glides, the decay and the cutoff sweep are exponential: one multiply per sample each.
    const double glideStep = std::exp(std::log(endHz / t.startHz) / static_cast<double>(frames));
    const double cutoffStep = t.lowpassHz > 0.0f ? std::exp(std::log(cutoffEnd / t.lowpassHz) / static_cast<double>(frames)) : 1.0;
    const std::size_t attack = std::max<std::size_t>(Frames(std::max(0.001f, t.attack), sampleRate), 1);
    const std::size_t release = std::clamp<std::size_t>(Frames(std::max(0.001f, t.release), sampleRate), 1, frames > attack ? frames - attack : 1);
    const double decayStep = t.decay > 0.0f ? std::exp(-1.0 / (static_cast<double>(t.decay) * rate)) : 1.0;

    const double hz0 = t.startHz;
    double hz = hz0;
    double cutoff = t.lowpassHz;
    // The oscillator is a unit phasor turned by the step each sample; only a glide or a
    // vibrato, which change the step, need a sine and cosine per sample.
    const bool steady = glideStep == 1.0 && !(t.vibratoHz > 0.0f);
    double re = 1.0, im = 0.0;
    double stepRe = std::cos(kTwoPi * hz0 / rate), stepIm = std::sin(kTwoPi * hz0 / rate);
    double filtered = 0.0, filtered2 = 0.0;
    double fall = 1.0;  // the decay's part above sustain
    uint32_t noise = t.seed ? t.seed : 1u;
    for (std::size_t i = 0; i < frames; ++i) {
        double v = 0.0;
        if (t.wave == Wave::Noise) {
            noise ^= noise << 13;  // xorshift32
            noise ^= noise >> 17;
            noise ^= noise << 5;
            v = static_cast<double>(noise) / 2147483648.0 - 1.0;
        } else if (t.wave == Wave::Sine) {
            v = im;
        } else {
            v = SumPartials(partials, im, re);
        }
        if (!steady) {
            double f = hz;
            if (t.vibratoHz > 0.0f) f *= std::exp2(t.vibratoSemitones / 12.0 * std::sin(kTwoPi * t.vibratoHz * (static_cast<double>(i) / rate)));
            stepRe = std::cos(kTwoPi * f / rate);
            stepIm = std::sin(kTwoPi * f / rate);
            hz *= glideStep;
        }
        const double nextRe = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = nextRe;
        if ((i & 1023) == 1023) {  // keep it on the unit circle
            const double length = std::sqrt(re * re + im * im);
            re /= length;
            im /= length;
        }
        if (t.lowpassHz > 0.0f) {
            const double w = kTwoPi * std::min(cutoff, 0.45 * rate) / rate;
            // Two one-pole stages: 12 dB an octave, so noise loses its hiss.
            const double a = w / (1.0 + w);
            filtered += a * (v - filtered);
            filtered2 += a * (filtered - filtered2);
            v = filtered2;
            cutoff *= cutoffStep;
        }
        double level;
        if (i < attack) {
            level = Smooth(static_cast<double>(i) / static_cast<double>(attack));
        } else {
            level = t.decay > 0.0f ? t.sustain + (1.0 - t.sustain) * fall : 1.0;
            fall *= decayStep;
        }
        const std::size_t untilEnd = frames - 1 - i;  // the last sample is exactly zero
        if (untilEnd < release) level *= Smooth(static_cast<double>(untilEnd) / static_cast<double>(release));
        const float sample = static_cast<float>(v * level * t.gain);
        const std::size_t at = start + i;
        if (wrap) out[at % out.size()] += sample;
        else out[at] += sample;
    }
}

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

void NormalizePeak(std::vector<float>& samples, float peak) {
    const float current = Peak(samples);
    if (current <= 0.0f) return;
    const float scale = peak / current;
    for (float& s : samples) s *= scale;
}

}  // namespace engine::synth
