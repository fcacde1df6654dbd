// A span decoded alone (seeking to its first frame) must hold exactly the samples the whole-track
// decode holds there, and silence past the track's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../sound/ogg_fixture.h"
#include "platform/sound/sound.h"

namespace {

TEST(SoundSpan, MatchesTheWholeDecodeWhereverItStartsAndIsSilentPastTheEnd) {
    // Stereo and mono: a frame is one sample per channel, so a channel-count slip shows.
    for (int channels : {2, 1}) {
        const lv::test::OggClip clip = lv::test::makeOggClip(2.5, 44100, channels, 300 + channels);
        ASSERT_TRUE(clip.error.empty()) << clip.error;
        lv::sound::DecodedAudio whole;
        std::string error;
        ASSERT_TRUE(lv::sound::decodeOgg(clip.ogg.data(), clip.ogg.size(), &whole, &error))
            << error;
        lv::sound::TrackInfo info;
        ASSERT_TRUE(lv::sound::probeOgg(clip.ogg.data(), clip.ogg.size(), &info, &error)) << error;
        EXPECT_EQ(info.rate, 44100);
        EXPECT_EQ(info.channels, channels);
        const uint64_t frames = whole.samples.size() / static_cast<size_t>(channels);
        EXPECT_EQ(info.frames, frames);

        struct Span {
            uint64_t first;
            uint64_t count;
        };
        // From the start; inside one page; late in the track (across several pages); a span
        // that runs past the end; one wholly past it; nothing at all.
        const Span spans[] = {{0, 1000},          {12345, 777},
                              {70000, 30000},     {frames - 500, 2000},
                              {frames + 10, 300}, {4000, 0}};
        for (const Span& span : spans) {
            SCOPED_TRACE("channels " + std::to_string(channels) + ", frames " +
                         std::to_string(span.first) + " + " + std::to_string(span.count));
            lv::sound::DecodedAudio part;
            ASSERT_TRUE(lv::sound::decodeOggSpan(clip.ogg.data(), clip.ogg.size(), span.first,
                                                 span.count, &part, &error))
                << error;
            EXPECT_EQ(part.rate, 44100);
            EXPECT_EQ(part.channels, channels);
            ASSERT_EQ(part.samples.size(), span.count * channels);
            size_t mismatches = 0, nonSilent = 0, inside = 0;
            for (uint64_t f = 0; f < span.count; ++f) {
                for (int c = 0; c < channels; ++c) {
                    const int16_t got = part.samples[f * channels + c];
                    const uint64_t at = span.first + f;
                    if (at < frames) {
                        ++inside;
                        mismatches += got != whole.samples[at * channels + c];
                    } else {
                        nonSilent += got != 0;
                    }
                }
            }
            EXPECT_EQ(mismatches, 0u) << "of " << inside << " samples inside the track";
            EXPECT_EQ(nonSilent, 0u) << "samples past the end that are not silence";
        }
    }
    std::string error;
    lv::sound::TrackInfo info;
    lv::sound::DecodedAudio part;
    EXPECT_FALSE(lv::sound::probeOgg("nope", 4, &info, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(lv::sound::decodeOggSpan("nope", 4, 0, 10, &part, &error));
}

}  // namespace
