#include "engine/synth/synth.h"

#include <algorithm>
#include <array>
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

// The weighted harmonics as one polynomial: sin(n x) = sin x U(n-1)(cos x), with U the
// Chebyshev polynomials of the second kind, so a sample is sin x times a polynomial in cos x
// (in cos² x for odd-only shapes, whose U are even): one multiply-add per harmonic.
struct Shape {
    bool squared = false;  // the polynomial is in cos² x
    int terms = 0;
    double c[8] = {};  // lowest power first
};

Shape ShapeOf(const Partials& p) {
    constexpr int kMost = 16;  // U(0) to U(15): the 8th odd harmonic is 15
    double u[kMost][kMost] = {};
    u[0][0] = 1.0;
    u[1][1] = 2.0;
    for (int n = 2; n < kMost; ++n) {
        for (int k = 0; k < kMost; ++k) u[n][k] = (k > 0 ? 2.0 * u[n - 1][k - 1] : 0.0) - u[n - 2][k];
    }
    double sum[kMost] = {};
    int degree = -1;
    for (int k = 0; k < p.count; ++k) {
        const int n = p.oddOnly ? 2 * k + 1 : k + 1;
        for (int power = 0; power < n; ++power) sum[power] += p.weight[k] * u[n - 1][power];
        degree = n - 1;
    }
    Shape shape;
    shape.squared = p.oddOnly;
    for (int power = 0; power <= degree; power += shape.squared ? 2 : 1) shape.c[shape.terms++] = sum[power];
    return shape;
}

// A fixed number of terms, so the loop unrolls; the unused top ones are zeros, which leave
// the sum exactly as it is.
template <int kTerms>
double SumPartials(const Shape& shape, double sinPhase, double cosPhase) {
    const double x = shape.squared ? cosPhase * cosPhase : cosPhase;
    double y = 0.0;
    for (int k = kTerms - 1; k >= 0; --k) y = y * x + shape.c[k];
    return sinPhase * y;
}

// Turns the unit phasor (re, im) by a small angle d.
void Turn(double& re, double& im, double d) {
    const double d2 = d * d;
    const double c = 1.0 - 0.5 * d2 + d2 * d2 / 24.0, s = d - d * d2 / 6.0;
    const double nextRe = re * c - im * s;
    im = re * s + im * c;
    re = nextRe;
}

enum class Source { Noise, Sine, FewPartials, Partials };  // up to 4 and up to 8 terms
enum class Pitch { Steady, Glide, Vibrato };
enum class Filter { None, Fixed, Sweep };

// One tone being made, a stretch at a time: a score's tones are rendered side by side in
// short blocks, so each keeps its oscillator, filter and envelope between them.
class Voice {
public:
    Voice(const Tone& t, int sampleRate) : frames_(Frames(t.duration, sampleRate)) {
        if (frames_ == 0 || sampleRate <= 0 || !(t.startHz > 0.0f)) {
            frames_ = 0;
            return;
        }
        rate_ = sampleRate;
        radiansPerHz_ = kTwoPi / rate_;
        gain_ = t.gain;
        sustain_ = t.sustain;
        hasDecay_ = t.decay > 0.0f;
        vibratoHz_ = t.vibratoHz;
        vibratoDepth_ = t.vibratoSemitones / 12.0;
        const double endHz = t.endHz > 0.0f ? t.endHz : t.startHz;
        const double vibrato = t.vibratoHz > 0.0f ? std::pow(2.0, t.vibratoSemitones / 12.0) : 1.0;
        const double cutoffEnd = t.lowpassEndHz > 0.0f ? t.lowpassEndHz : t.lowpassHz;
        // Harmonics a low-pass would take away anyway (two octaves above its cutoff) are not made.
        const double limitHz = t.lowpassHz > 0.0f ? std::min(0.5 * sampleRate, 4.0 * std::max<double>(t.lowpassHz, cutoffEnd)) : 0.5 * sampleRate;
        const Partials partials = PartialsOf(t.wave, std::max<double>(t.startHz, endHz) * vibrato, limitHz);
        shape_ = ShapeOf(partials);
        // Glides, the decay and the cutoff sweep are exponential: one multiply per sample each.
        glideStep_ = std::exp(std::log(endHz / t.startHz) / static_cast<double>(frames_));
        cutoffStep_ = t.lowpassHz > 0.0f ? std::exp(std::log(cutoffEnd / t.lowpassHz) / static_cast<double>(frames_)) : 1.0;
        attack_ = std::max<std::size_t>(Frames(std::max(0.001f, t.attack), sampleRate), 1);
        release_ = std::clamp<std::size_t>(Frames(std::max(0.001f, t.release), sampleRate), 1, frames_ > attack_ ? frames_ - attack_ : 1);
        decayStep_ = t.decay > 0.0f ? std::exp(-1.0 / (static_cast<double>(t.decay) * rate_)) : 1.0;

        source_ = t.wave == Wave::Noise ? Source::Noise : (t.wave == Wave::Sine ? Source::Sine : Source::Partials);
        if (source_ == Source::Partials && shape_.terms <= 4) source_ = Source::FewPartials;
        if (t.vibratoHz > 0.0f) pitch_ = Pitch::Vibrato;
        else pitch_ = glideStep_ == 1.0 ? Pitch::Steady : Pitch::Glide;
        if (source_ == Source::Noise) pitch_ = Pitch::Steady;  // noise has no pitch to move
        filter_ = t.lowpassHz > 0.0f ? (cutoffStep_ == 1.0 ? Filter::Fixed : Filter::Sweep) : Filter::None;

        hz_ = t.startHz;
        cutoff_ = t.lowpassHz;
        angle_ = kTwoPi * hz_ / rate_;
        stepRe_ = std::cos(angle_);
        stepIm_ = std::sin(angle_);
        const double wobble = kTwoPi * vibratoHz_ / rate_;
        wobbleStepRe_ = std::cos(wobble);
        wobbleStepIm_ = std::sin(wobble);
        attackScale_ = 1.0 / static_cast<double>(attack_);
        releaseScale_ = 1.0 / static_cast<double>(release_);
        fixedA_ = LowpassCoefficient(cutoff_);
        noise_ = t.seed ? t.seed : 1u;
        // No sample of this tone can be louder: the envelope stays within 1 (or the sustain),
        // the wave within the sum of its harmonics, and each low-pass stage only averages.
        double wave = 1.0;
        if (source_ == Source::Partials || source_ == Source::FewPartials) {
            wave = 0.0;
            for (int k = 0; k < partials.count; ++k) wave += std::fabs(partials.weight[k]);
        }
        bound_ = std::fabs(gain_) * std::max(1.0, std::fabs(sustain_)) * wave;
    }

    std::size_t frames() const { return frames_; }
    double bound() const { return bound_; }

    // Adds the tone's next `count` samples into out.
    void Render(float* out, std::size_t count) {
        count = std::min(count, frames_ - done_);
        switch (source_) {
            case Source::Noise: RenderFiltered<Source::Noise, Pitch::Steady>(out, count); break;
            case Source::Sine: RenderPitched<Source::Sine>(out, count); break;
            case Source::FewPartials: RenderPitched<Source::FewPartials>(out, count); break;
            case Source::Partials: RenderPitched<Source::Partials>(out, count); break;
        }
    }

private:
    double LowpassCoefficient(double cutoff) const {
        const double w = radiansPerHz_ * std::min(cutoff, 0.45 * rate_);
        return w / (1.0 + w);
    }

    template <Source kSource>
    void RenderPitched(float* out, std::size_t count) {
        switch (pitch_) {
            case Pitch::Steady: RenderFiltered<kSource, Pitch::Steady>(out, count); break;
            case Pitch::Glide: RenderFiltered<kSource, Pitch::Glide>(out, count); break;
            case Pitch::Vibrato: RenderFiltered<kSource, Pitch::Vibrato>(out, count); break;
        }
    }

    template <Source kSource, Pitch kPitch>
    void RenderFiltered(float* out, std::size_t count) {
        switch (filter_) {
            case Filter::None: Run<kSource, kPitch, Filter::None>(out, count); break;
            case Filter::Fixed: Run<kSource, kPitch, Filter::Fixed>(out, count); break;
            case Filter::Sweep: Run<kSource, kPitch, Filter::Sweep>(out, count); break;
        }
    }

    // One loop per kind of tone, so the per-sample work is only what the tone uses.
    template <Source kSource, Pitch kPitch, Filter kFilter>
    void Run(float* out, std::size_t count) {
        double re = re_, im = im_, stepRe = stepRe_, stepIm = stepIm_, hz = hz_, angle = angle_;
        double wobbleRe = wobbleRe_, wobbleIm = wobbleIm_;
        double cutoff = cutoff_, filtered = filtered_, filtered2 = filtered2_, fall = fall_;
        uint32_t noise = noise_;
        std::size_t i = done_;
        for (std::size_t n = 0; n < count; ++n, ++i) {
            double v;
            if constexpr (kSource == Source::Noise) {
                noise ^= noise << 13;  // xorshift32
                noise ^= noise >> 17;
                noise ^= noise << 5;
                v = static_cast<double>(noise) / 2147483648.0 - 1.0;
            } else {
                if constexpr (kSource == Source::Sine) v = im;
                else if constexpr (kSource == Source::FewPartials) v = SumPartials<4>(shape_, im, re);
                else v = SumPartials<8>(shape_, im, re);
                // The oscillator is a unit phasor turned by the step each sample. A glide or a
                // vibrato moves the step's angle a tiny amount from one sample to the next:
                // the step is turned by that difference (its sine and cosine to well below a
                // double's precision) rather than made anew from a sine and cosine.
                if constexpr (kPitch == Pitch::Vibrato) {
                    const double next = radiansPerHz_ * hz * std::exp2(vibratoDepth_ * wobbleIm);
                    Turn(stepRe, stepIm, next - angle);
                    angle = next;
                    hz *= glideStep_;
                    const double nextWobbleRe = wobbleRe * wobbleStepRe_ - wobbleIm * wobbleStepIm_;
                    wobbleIm = wobbleRe * wobbleStepIm_ + wobbleIm * wobbleStepRe_;
                    wobbleRe = nextWobbleRe;
                }
                const double nextRe = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = nextRe;
                if constexpr (kPitch == Pitch::Glide) {
                    const double next = angle * glideStep_;
                    Turn(stepRe, stepIm, next - angle);
                    angle = next;
                }
                if ((i & 1023) == 1023) {  // keep them on the unit circle, on their exact angles
                    const double length = std::sqrt(re * re + im * im);
                    re /= length;
                    im /= length;
                    if constexpr (kPitch != Pitch::Steady) {
                        stepRe = std::cos(angle);
                        stepIm = std::sin(angle);
                    }
                    if constexpr (kPitch == Pitch::Vibrato) {
                        const double wobble = kTwoPi * vibratoHz_ * (static_cast<double>(i + 1) / rate_);
                        wobbleRe = std::cos(wobble);
                        wobbleIm = std::sin(wobble);
                    }
                }
            }
            if constexpr (kFilter != Filter::None) {
                // Two one-pole stages: 12 dB an octave, so noise loses its hiss. Each keeps
                // 1 - a of itself and takes a of its input: one multiply-add from one sample
                // to the next.
                double a = fixedA_;
                if constexpr (kFilter == Filter::Sweep) {
                    a = LowpassCoefficient(cutoff);
                    cutoff *= cutoffStep_;
                }
                const double keep = 1.0 - a;
                filtered = keep * filtered + a * v;
                filtered2 = keep * filtered2 + a * filtered;
                v = filtered2;
            }
            double level;
            if (i < attack_) {
                level = Smooth(static_cast<double>(i) * attackScale_);
            } else {
                level = hasDecay_ ? sustain_ + (1.0 - sustain_) * fall : 1.0;
                fall *= decayStep_;
            }
            const std::size_t untilEnd = frames_ - 1 - i;  // the last sample is exactly zero
            if (untilEnd < release_) level *= Smooth(static_cast<double>(untilEnd) * releaseScale_);
            out[n] += static_cast<float>(v * level * gain_);
        }
        re_ = re, im_ = im, stepRe_ = stepRe, stepIm_ = stepIm, hz_ = hz, angle_ = angle;
        wobbleRe_ = wobbleRe, wobbleIm_ = wobbleIm;
        cutoff_ = cutoff, filtered_ = filtered, filtered2_ = filtered2, fall_ = fall;
        noise_ = noise;
        done_ = i;
    }

    std::size_t frames_ = 0, done_ = 0, attack_ = 1, release_ = 1;
    double rate_ = 0.0, radiansPerHz_ = 0.0, attackScale_ = 1.0, releaseScale_ = 1.0, gain_ = 0.0, sustain_ = 1.0, bound_ = 0.0;
    bool hasDecay_ = false;
    double vibratoHz_ = 0.0, vibratoDepth_ = 0.0;
    double wobbleRe_ = 1.0, wobbleIm_ = 0.0, wobbleStepRe_ = 1.0, wobbleStepIm_ = 0.0;  // the vibrato's own phasor
    Shape shape_;
    double glideStep_ = 1.0, cutoffStep_ = 1.0, decayStep_ = 1.0, fixedA_ = 0.0;
    Source source_ = Source::Sine;
    Pitch pitch_ = Pitch::Steady;
    Filter filter_ = Filter::None;
    double hz_ = 0.0, cutoff_ = 0.0, angle_ = 0.0;
    double re_ = 1.0, im_ = 0.0, stepRe_ = 1.0, stepIm_ = 0.0;
    double filtered_ = 0.0, filtered2_ = 0.0;
    double fall_ = 1.0;  // the decay's part above sustain
    uint32_t noise_ = 1;
};

// Calls piece(at, n) for each stretch of `frames` samples from `start` on, folded into a
// loop of `length`: whatever runs past its end goes on at its start.
template <class Piece>
void ForEachFolded(std::size_t start, std::size_t frames, std::size_t length, Piece&& piece) {
    std::size_t at = start % length, left = frames;
    while (left > 0) {
        const std::size_t n = std::min(left, length - at);
        piece(at, n);
        at = 0;
        left -= n;
    }
}

// Round half away from zero into the 16-bit range; what is not a number is silence. No
// branches: the signs of sound samples are anything but predictable.
int16_t ToInt16(double x) {
    x = x == x ? x : 0.0;
    x = std::min(32767.0, std::max(-32767.0, x));
    return static_cast<int16_t>(x + std::copysign(0.5, x));
}

}  // namespace

float NoteHz(float midiNote) { return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f); }

std::size_t Frames(float seconds, int sampleRate) {
    if (!(seconds > 0.0f) || sampleRate <= 0) return 0;
    return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * sampleRate));
}

// The tones are rendered side by side a block at a time into a small float block, which
// goes straight into the 16-bit buffer. Its scale is chosen before any sample exists, from
// the loudest the tones could sum to, so nothing can clip; once the true peak is known the
// buffer is scaled in place to the asked peak. That second rounding, at most half a step,
// is all that differs from summing whole float tracks.
std::vector<int16_t> RenderPcm(const Score& score, int sampleRate, float peak) {
    if (sampleRate <= 0) return {};
    struct Placed {
        std::size_t start;
        Voice voice;
    };
    std::vector<Placed> voices;
    voices.reserve(score.tones.size());
    std::size_t end = 0;
    for (const Score::Placed& p : score.tones) {
        Voice voice(p.tone, sampleRate);
        if (voice.frames() == 0) continue;
        const std::size_t start = Frames(std::max(0.0f, p.start), sampleRate);
        end = std::max(end, start + voice.frames());
        voices.push_back({start, voice});
    }
    const std::size_t length = score.loop ? Frames(score.seconds, sampleRate) : std::max(Frames(score.seconds, sampleRate), end);
    if (length == 0) return {};
    std::vector<int16_t> pcm(length, 0);
    if (!(peak > 0.0f) || voices.empty()) return pcm;

    // A loop is rendered past its end until its last tone stops; what lands there is added to
    // the head, the start of the loop, which stays in float until then.
    const std::size_t timeline = std::max(length, end);
    const std::size_t head = score.loop ? std::min(length, timeline - length) : 0;
    std::vector<float> headSamples(head, 0.0f);

    constexpr std::size_t kBlock = 1024;
    std::vector<double> blockBound((length + kBlock - 1) / kBlock, 0.0);
    for (const Placed& p : voices) {
        ForEachFolded(p.start, p.voice.frames(), length, [&](std::size_t at, std::size_t n) {
            for (std::size_t b = at / kBlock; b <= (at + n - 1) / kBlock; ++b) blockBound[b] += p.voice.bound();
        });
    }
    const double loudest = *std::max_element(blockBound.begin(), blockBound.end());
    if (!(loudest > 0.0) || !std::isfinite(loudest)) return pcm;
    const double scale = 32767.0 / (loudest * 1.0001);  // the margin covers the oscillator's rounding

    std::array<float, kBlock> block;
    float truePeak = 0.0f;
    for (std::size_t from = 0; from < timeline; from += kBlock) {
        const std::size_t to = std::min(timeline, from + kBlock);
        std::fill(block.begin(), block.end(), 0.0f);
        for (Placed& p : voices) {
            const std::size_t a = std::max(from, p.start), b = std::min(to, p.start + p.voice.frames());
            if (a < b) p.voice.Render(block.data() + (a - from), b - a);
        }
        for (std::size_t at = from; at < to; ++at) {
            const float x = block[at - from];
            if (at < head) {
                headSamples[at] += x;
            } else if (at < length) {
                truePeak = std::max(truePeak, std::fabs(x));
                pcm[at] = ToInt16(x * scale);
            } else {
                headSamples[at % length] += x;
            }
        }
    }
    for (std::size_t at = 0; at < head; ++at) {
        truePeak = std::max(truePeak, std::fabs(headSamples[at]));
        pcm[at] = ToInt16(headSamples[at] * scale);
    }
    if (!(truePeak > 0.0f)) return pcm;
    const double rescale = std::min(1.0, static_cast<double>(peak)) * 32767.0 / (static_cast<double>(truePeak) * scale);
    for (int16_t& s : pcm) s = ToInt16(s * rescale);
    return pcm;
}

void AddTone(std::vector<float>& out, float startSeconds, const Tone& t, int sampleRate, bool wrap) {
    Voice voice(t, sampleRate);
    const std::size_t frames = voice.frames();
    if (frames == 0) return;
    const std::size_t start = Frames(std::max(0.0f, startSeconds), sampleRate);
    if (!wrap) {
        if (out.size() < start + frames) out.resize(start + frames, 0.0f);
        voice.Render(out.data() + start, frames);
        return;
    }
    if (out.empty()) return;
    ForEachFolded(start, frames, out.size(), [&](std::size_t at, std::size_t n) { voice.Render(out.data() + at, n); });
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
