// Ogg Vorbis encoding of the rendered song through libvorbisenc (VBR, quality about 0.5).
// The stream serial number and the comments are fixed, so the same samples give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace song {

// `interleaved` holds stereo frames at `sampleRate`; throws std::runtime_error on failure.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& interleaved, int sampleRate,
                                     float quality, const std::string& title);

}  // namespace song
