// A span decoded alone (seeking to its first frame) must hold exactly the samples the whole-track
// decode holds there, and silence past the track's end.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SoundSpan, PiecesReadOneAfterAnotherAreTheSpanDecodedAtOnce) {
    // Pieces of uneven lengths (a video's frames at 44100 / 30 samples and odd ones), from a
    // start inside the track over its end into the silence after it.
    const lv::test::OggClip clip = lv::test::makeOggClip(1.5, 44100, 2, 77);
    ASSERT_TRUE(clip.error.empty()) << clip.error;
    std::string error;
    lv::sound::TrackInfo info;
    ASSERT_TRUE(lv::sound::probeOgg(clip.ogg.data(), clip.ogg.size(), &info, &error)) << error;
    const uint64_t first = 23456;
    const uint64_t count = info.frames - first + 5000;
    lv::sound::DecodedAudio span;
    ASSERT_TRUE(
        lv::sound::decodeOggSpan(clip.ogg.data(), clip.ogg.size(), first, count, &span, &error))
        << error;

    lv::sound::TrackReader reader;
    lv::sound::TrackInfo opened;
    ASSERT_TRUE(reader.open(clip.ogg.data(), clip.ogg.size(), first, &opened, &error)) << error;
    EXPECT_EQ(opened.frames, info.frames);
    EXPECT_EQ(opened.channels, 2);
    std::vector<int16_t> pieces;
    const uint64_t lengths[] = {1, 1470, 511, 1470, 4096};
    for (uint64_t done = 0, i = 0; done < count; ++i) {
        const uint64_t n = std::min(lengths[i % 5], count - done);
        std::vector<int16_t> piece(n * 2, 12345);
        reader.read(piece.data(), n);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
        done += n;
    }
    EXPECT_TRUE(pieces == span.samples) << "the pieces differ from the span";

    lv::sound::TrackReader broken;
    EXPECT_FALSE(broken.open("nope", 4, 0, nullptr, &error));
}

}  // namespace
