// Level measurements of stereo audio: ITU-R BS.1770-4 integrated loudness (K-weighted,
// 400 ms blocks with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU) and peaks.
#pragma once

#include <cstddef>
#include <vector>

namespace song {

// Integrated loudness in LUFS of interleaved stereo frames; -70 or lower for silence.
double integratedLoudness(const float* interleaved, size_t frames, int sampleRate);
double integratedLoudness(const std::vector<float>& interleaved, int sampleRate);
// Sample peak in dBFS.
double samplePeakDb(const float* interleaved, size_t frames);

}  // namespace song
