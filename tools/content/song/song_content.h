// The song's two pack entries made from one description: the encoded track and its pattern
// data. Used by the content generator, its sub-commands, the tests and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/pack_entries.h"
#include "song/song.h"
#include "song/synth.h"

namespace song {

constexpr const char* kOggEntryName = kTrackEntry;
constexpr const char* kPatternEntryName = kPatternDataEntry;
constexpr float kOggQuality = 0.5f;

struct SongContent {
    std::vector<float> samples;     // the rendered mix, interleaved stereo at 44.1 kHz
    std::vector<uint8_t> ogg;       // koberantechhouse4demo.ogg
    std::vector<uint8_t> patterns;  // patterndata.bin
    RenderStats stats;
};

SongContent buildSongContent(const Song& song);

// A 16-bit PCM stereo WAV file of the samples (for listening and measuring with sox).
std::vector<uint8_t> wavBytes(const std::vector<float>& interleaved, int sampleRate);

}  // namespace song
