// The synthesizer: renders a compiled Song to 44.1 kHz stereo.
//
// Voices per instrument kind (kick, clap, hats, percussion, bass, stabs, pads, lead, pluck,
// crash, riser, sweep, drone) with their own envelopes and filters; each instrument's bus is
// ducked by the kick's side-chain envelope and sends to a ping-pong delay and a feedback-delay
// reverb; the master is DC-blocked and brick-wall limited to the song's ceiling. The result is
// a pure function of the song: no clock, no threads, our own noise generator.
#pragma once

#include <cstdint>
#include <vector>

#include "song/song.h"

namespace song {

constexpr int kSampleRate = 44100;

// Sample frame at which a row starts (rounded to the nearest frame).
int64_t rowStartFrame(const Song& song, int64_t row);

struct RenderStats {
    float peakBeforeLimiter = 0.0f;  // linear sample peak of the master before limiting
    float maxGainReductionDb = 0.0f;
};

// Interleaved stereo floats, frames = rows of the song plus its tail.
std::vector<float> renderSong(const Song& song, RenderStats* stats = nullptr);

}  // namespace song
