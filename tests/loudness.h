// A loudness meter for the tests: ITU-R BS.1770 integrated loudness (K-weighting, 400 ms
// blocks every 100 ms, the absolute gate at -70 LUFS and the relative one 10 LU down) and
// the true peak from 4x oversampling, over interleaved stereo 16-bit samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace testing_support {

// One biquad section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting's two stages for any rate, from their analogue prototypes (the 48 kHz
// coefficients of the standard come out of these).
inline Biquad HighShelf(int rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * f0 / rate), vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
            (1.0 - k / q + k * k) / a0};
}
inline Biquad HighPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Integrated loudness in LUFS; -inf for silence.
inline double IntegratedLoudness(const std::vector<int16_t>& stereo, int rate) {
    const std::size_t frames = stereo.size() / 2, hop = static_cast<std::size_t>(rate) / 10;
    std::vector<double> power(frames / hop + 1, 0.0);  // K-weighted power of each 100 ms step
    for (int c = 0; c < 2; ++c) {
        Biquad shelf = HighShelf(rate), pass = HighPass(rate);
        for (std::size_t i = 0; i < frames; ++i) {
            const double y = pass(shelf(stereo[2 * i + c] / 32768.0));
            power[i / hop] += y * y;
        }
    }
    std::vector<double> blocks;  // mean square of each 400 ms block, both channels summed
    for (std::size_t b = 0; b + 4 <= frames / hop; ++b) blocks.push_back((power[b] + power[b + 1] + power[b + 2] + power[b + 3]) / (4.0 * hop));
    auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
    auto gated = [&](double threshold) {
        double sum = 0.0;
        int n = 0;
        for (double p : blocks) {
            if (p > 0.0 && lufs(p) > threshold) sum += p, ++n;
        }
        return n ? sum / n : 0.0;
    };
    const double absolute = gated(-70.0);
    if (!(absolute > 0.0)) return -INFINITY;
    const double relative = gated(lufs(absolute) - 10.0);
    return relative > 0.0 ? lufs(relative) : -INFINITY;
}

// The largest peak between the samples too, in dBTP: each channel interpolated at three
// points between samples by a windowed sinc.
inline double TruePeakDb(const std::vector<int16_t>& stereo) {
    constexpr int kHalf = 16;
    double taps[3][2 * kHalf];
    for (int phase = 1; phase <= 3; ++phase) {
        for (int k = 0; k < 2 * kHalf; ++k) {
            const double t = (k - kHalf + 1) - phase / 4.0;  // distance from the point wanted
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * t / (kHalf + 0.5));
            taps[phase - 1][k] = window * std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        }
    }
    const std::size_t frames = stereo.size() / 2;
    int samplePeak = 0;
    for (int16_t s : stereo) samplePeak = std::max(samplePeak, std::abs(static_cast<int>(s)));
    double peak = samplePeak / 32768.0;
    for (int c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < frames; ++i) {
            // Between samples a signal rises a few dB at most: only pairs near the sample peak matter.
            if (2 * std::max(std::abs(stereo[2 * i + c]), std::abs(stereo[2 * std::min(i + 1, frames - 1) + c])) < samplePeak) continue;
            if (i + 1 < static_cast<std::size_t>(kHalf) || i + kHalf >= frames) continue;
            for (const auto& phase : taps) {
                double y = 0.0;
                for (int k = 0; k < 2 * kHalf; ++k) y += phase[k] * stereo[2 * (i + 1 + k - kHalf) + c];
                peak = std::max(peak, std::fabs(y / 32768.0));
            }
        }
    }
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

// How far the two sides differ: the side signal (L - R) against the middle (L + R), in dB.
inline double SideToMidDb(const std::vector<int16_t>& stereo) {
    double side = 0.0, mid = 0.0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const double l = stereo[i], r = stereo[i + 1];
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    if (!(mid > 0.0)) return -INFINITY;
    return side > 0.0 ? 10.0 * std::log10(side / mid) : -INFINITY;
}

}  // namespace testing_support
