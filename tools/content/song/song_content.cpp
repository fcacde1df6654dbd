/*
 * Renders a song to samples, then makes the Ogg Vorbis audio from them and the pattern data from
 * the same Song; separately packs float samples into a 16-bit stereo WAV.
 */
#include "song/song_content.h"

#include <algorithm>
#include <cmath>

#include "song/ogg_encode.h"
#include "song/pattern_data.h"

namespace song {

SongContent buildSongContent(const Song& song) {
    SongContent c;
    // Must precede the encoding, which reads c.samples.
    c.samples = renderSong(song, &c.stats);
    c.ogg = encodeOggVorbis(c.samples, kSampleRate, kOggQuality, song.title);
    c.patterns = writePatternData(song);
    return c;
}

std::vector<uint8_t> wavBytes(const std::vector<float>& x, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(x.size() * 2);
    // Writes below are unchecked, so the header fields must add up to exactly 44 bytes.
    std::vector<uint8_t> out(44 + static_cast<size_t>(dataBytes));
    size_t at = 0;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) out[at++] = static_cast<uint8_t>(v >> (8 * b));
    };
    auto u16 = [&](uint16_t v) {
        out[at++] = static_cast<uint8_t>(v);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int b = 0; b < 4; ++b) out[at++] = static_cast<uint8_t>(t[b]);
    };
    tag("RIFF");
    // Excludes the 8 bytes of the RIFF tag and this size field: 44 - 8 = 36.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(2);
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate) * 4);
    u16(4);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (float v : x) {
        // Clamping first keeps 1.5 at 32767 instead of wrapping negative; -1 gives -32767.
        long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return out;
}

}  // namespace song
