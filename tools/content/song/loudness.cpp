#pragma GCC optimize("O2")
#include "song/loudness.h"

#include <algorithm>
#include <cmath>

namespace song {

namespace {

// The two K-weighting stages, designed for any sample rate from their analogue prototypes
// (the published 48 kHz coefficients follow from these parameters).
Biquad highShelf(int fs) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / fs);
    double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass(int fs) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    double k = std::tan(M_PI * f0 / fs);
    double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

}  // namespace

double integratedLoudness(const float* x, size_t frames, int sampleRate) {
    Biquad s[2] = {highShelf(sampleRate), highShelf(sampleRate)};
    Biquad h[2] = {highPass(sampleRate), highPass(sampleRate)};
    const size_t hop = static_cast<size_t>(sampleRate) / 10;  // 100 ms: a quarter block
    std::vector<double> hopEnergy;
    double acc = 0.0;
    size_t inHop = 0;
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            double y = h[c].run(s[c].run(x[2 * i + c]));
            acc += y * y;
        }
        if (++inHop == hop) {
            hopEnergy.push_back(acc);
            acc = 0.0;
            inHop = 0;
        }
    }
    std::vector<double> blocks;  // mean square (summed over channels) of each 400 ms block
    for (size_t b = 0; b + 4 <= hopEnergy.size(); ++b)
        blocks.push_back((hopEnergy[b] + hopEnergy[b + 1] + hopEnergy[b + 2] + hopEnergy[b + 3]) /
                         static_cast<double>(4 * hop));
    auto lufs = [](double ms) { return -0.691 + 10.0 * std::log10(std::max(ms, 1e-20)); };
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        size_t n = 0;
        for (double z : blocks)
            if (lufs(z) > gate) {
                sum += z;
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    double absolute = gatedMean(-70.0);
    if (absolute <= 0.0)
        return -70.0;
    return lufs(gatedMean(lufs(absolute) - 10.0));
}

double integratedLoudness(const std::vector<float>& interleaved, int sampleRate) {
    return integratedLoudness(interleaved.data(), interleaved.size() / 2, sampleRate);
}

double samplePeakDb(const float* x, size_t frames) {
    float peak = 0.0f;
    for (size_t i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(x[i]));
    return 20.0 * std::log10(std::max(peak, 1e-10f));
}

// Hot (3 x 32 taps a sample), so uninstrumented like the synthesizer; every tap it reads lies
// inside the padded copy of the channel by construction.
__attribute__((no_sanitize("address", "undefined"))) double truePeakDb(const float* x,
                                                                       size_t frames) {
    // Three interpolated points between each pair of samples, from a Hann-windowed sinc of 32
    // taps a phase (the recommendation's 12 read a few tenths of a decibel high at 7 kHz); the
    // samples themselves are the fourth phase.
    constexpr int kHalf = 16;
    float kernel[3][2 * kHalf];
    for (int ph = 0; ph < 3; ++ph)
        for (int k = 0; k < 2 * kHalf; ++k) {
            const double t = (k - kHalf + 1) - (ph + 1) / 4.0;  // tap's distance from the point
            const double w = 0.5 + 0.5 * std::cos(M_PI * t / kHalf);
            kernel[ph][k] = static_cast<float>(std::sin(M_PI * t) / (M_PI * t) * w);
        }
    float peak = 0.0f;
    std::vector<float> ch(frames + 2 * kHalf, 0.0f);  // one channel with silence on both sides
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i) ch[kHalf + i] = x[2 * i + c];
        for (size_t i = 0; i <= frames; ++i) {
            // The gap before sample i (the edges against silence): taps from sample i - kHalf.
            const float* tap = ch.data() + i;
            peak = std::max(peak, std::fabs(tap[kHalf]));
            for (int ph = 0; ph < 3; ++ph) {
                float y = 0.0f;
                for (int k = 0; k < 2 * kHalf; ++k) y += kernel[ph][k] * tap[k];
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-10));
}

double truePeakDb(const std::vector<float>& interleaved) {
    return truePeakDb(interleaved.data(), interleaved.size() / 2);
}

}  // namespace song
