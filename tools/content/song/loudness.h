// Level measurements of stereo audio: ITU-R BS.1770-4 integrated loudness (K-weighted,
// 400 ms blocks with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU) and peaks.
#pragma once

#include <cstddef>
#include <vector>

namespace song {

// A second-order section in double precision (transposed direct form II); the default is a
// pass-through. The loudness weighting and the band measurements of the mix share it.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Integrated loudness in LUFS of interleaved stereo frames; -70 or lower for silence.
double integratedLoudness(const float* interleaved, size_t frames, int sampleRate);
double integratedLoudness(const std::vector<float>& interleaved, int sampleRate);
// Sample peak in dBFS.
double samplePeakDb(const float* interleaved, size_t frames);
// True peak in dBTP: the largest magnitude of the samples and of the signal between them,
// reconstructed at four times the rate (ITU-R BS.1770-4 Annex 2), every channel. What a decoder
// or a lossy encoder's reconstruction of the track reaches, not only the stored samples.
double truePeakDb(const float* interleaved, size_t frames);
double truePeakDb(const std::vector<float>& interleaved);

}  // namespace song
