// The sound layer on real Ogg Vorbis clips: the silent output's clock, the samples the SDL
// "disk" driver writes, mute, the end of a stream, and refusals.
#include "platform/sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ogg_fixture.h"

namespace {

using lv::sound::ChannelHandle;
using lv::sound::Result;
using lv::sound::SoundHandle;
using lv::sound::SystemHandle;
using SteadyClock = std::chrono::steady_clock;

// Measures elapsed time as fractional milliseconds. The steady clock is never set back, so the
// intervals and timeouts built on it stay valid when the wall clock is adjusted.
double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// One initialised system with one stream, released at the end of the test.
struct Player {
    // Brings a system up to the point where a stream is ready to play; the test itself starts
    // playback. The checks are EXPECTs, so a failure here is recorded but does not stop the test,
    // and later calls then run with whatever handles were obtained.
    explicit Player(const std::vector<uint8_t>& ogg, uint32_t startMs = 0) {
        EXPECT_EQ(lv::sound::systemCreate(&system), Result::Ok);
        // The 1 leaves room for a single playing channel: a second play takes over the first,
        // which the busy-system test relies on.
        EXPECT_EQ(lv::sound::systemInit(system, 1), Result::Ok);
        lv::sound::StreamInfo info;
        info.length = static_cast<uint32_t>(ogg.size());
        info.startMs = startMs;
        EXPECT_EQ(lv::sound::systemCreateStream(system, ogg.data(), info, &sound), Result::Ok);
    }
    // Runs on early exits too, so a failed ASSERT in a test still gives the device up. The order
    // is sound, then close, then release; the channel needs no call of its own because releasing
    // its sound stops it.
    ~Player() {
        lv::sound::soundRelease(sound);
        lv::sound::systemClose(system);
        lv::sound::systemRelease(system);
    }
    SystemHandle system = 0;
    SoundHandle sound = 0;
    // Stays 0 until a test passes its address to systemPlaySound.
    ChannelHandle channel = 0;
};

// The silent output is what runs where no device opens; asking for SDL's dummy driver gets it
// on any machine.
void useSilentOutput() {
    // The last argument makes setenv replace an existing value, which matters because a disk test
    // run earlier in the same process leaves "disk" behind. Tests call this before they create
    // their system.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Polls the position for 2 s of a 2.6 s clip. The spare 600 ms keep the stream's end out of the
// measurement, so the channel must still be playing at the final check.
TEST(SoundSilentOutput, PositionTracksSteadyClockAndNeverDecreases) {
    useSilentOutput();
    const lv::test::OggClip clip = lv::test::makeOggClip(2.6);
    ASSERT_EQ(clip.error, "");
    Player player(clip.ogg);
    ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &player.channel),
              Result::Ok);
    const auto start = SteadyClock::now();
    // The first reading is the zero point for all later ones, so whatever had already played
    // before it does not count as drift.
    uint32_t first = 0;
    ASSERT_EQ(lv::sound::channelGetPosition(player.channel, &first), Result::Ok);
    uint32_t previous = first;
    int decreases = 0;
    // Starts far below any real value so that the first measurement replaces it. A result of 0 or
    // less means that no reading exceeded its allowance.
    double worstExcessMs = -1e9;  // drift beyond the 2 % allowance, ms
    bool toggled = false;
    while (msSince(start) < 2000.0) {
        // The clock is read on both sides of the query, so a test thread descheduled in
        // between does not count against the layer.
        const double before = msSince(start);
        uint32_t position = 0;
        ASSERT_EQ(lv::sound::channelGetPosition(player.channel, &position), Result::Ok);
        const double after = msSince(start);
        if (position < previous) {
            ++decreases;
        }
        previous = position;
        const double heard = static_cast<double>(position - first);
        if (before > 500.0) {
            // Drift is the distance from heard to the interval between before and after, and zero
            // inside it. With before = 1000, after = 1004 and heard = 1010 the drift is 6 ms; the
            // allowance is 20.08 ms, so the excess is -14.08 and passes. The first 500 ms are left
            // out because 2 % of so short a time is only a few milliseconds, less than ordinary
            // jitter.
            const double drift = heard < before  ? before - heard
                                 : heard > after ? heard - after
                                                 : 0.0;
            worstExcessMs = std::max(worstExcessMs, drift - 0.02 * after);
        }
        // Mute part of the way through: the clock must not notice.
        if (!toggled && after > 800.0) {
            // Done once, which leaves about 1.2 s of readings taken while muted to show a clock
            // that stalls or jumps.
            ASSERT_EQ(lv::sound::channelSetMute(player.channel, true), Result::Ok);
            toggled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(decreases, 0);
    EXPECT_LE(worstExcessMs, 0.0);
    EXPECT_GE(previous - first, 1960u);  // 2 s less 2 %
    bool playing = false;
    EXPECT_EQ(lv::sound::channelIsPlaying(player.channel, &playing), Result::Ok);
    EXPECT_TRUE(playing);
}

// Polls a half-second clip until its channel reports that it has stopped, then checks when that
// happened, what the old handle answers and whether the sound can be played again.
TEST(SoundSilentOutput, StreamEndStopsTheChannelAndInvalidatesItsHandle) {
    useSilentOutput();
    const lv::test::OggClip clip = lv::test::makeOggClip(0.5);
    ASSERT_EQ(clip.error, "");
    // The reference is interleaved, so dividing by the channel count gives frames: 22050 frames at
    // 44100 Hz are 500 ms. The length comes from the decoded clip, not from the requested 0.5 s.
    const double clipMs =
        1000.0 * static_cast<double>(clip.reference.size() / clip.channels) / clip.rate;
    Player player(clip.ogg);
    ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &player.channel),
              Result::Ok);
    const auto start = SteadyClock::now();
    uint32_t lastPosition = 0;
    Result result = Result::Ok;
    bool playing = true;
    // The 3 s limit turns a stream that never ends into a failed check instead of a hang.
    while (msSince(start) < 3000.0) {
        lv::sound::systemUpdate(player.system);
        result = lv::sound::channelIsPlaying(player.channel, &playing);
        // Must come before the check on result: on the pass that sees the end, the query clears
        // playing and returns InvalidHandle, which the ASSERT below would treat as a failure.
        if (!playing)
            break;
        ASSERT_EQ(result, Result::Ok);
        // Asked only while the channel plays, so after the loop lastPosition holds the last valid
        // reading, at most a poll or so short of the clip's length.
        ASSERT_EQ(lv::sound::channelGetPosition(player.channel, &lastPosition), Result::Ok);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double stoppedAtMs = msSince(start);
    EXPECT_FALSE(playing);
    EXPECT_EQ(result, Result::InvalidHandle);
    // It stops once the whole clip has been heard, not before and not long after.
    EXPECT_GE(stoppedAtMs, clipMs - 15.0);
    EXPECT_LE(stoppedAtMs, clipMs + 250.0);
    EXPECT_NEAR(lastPosition, clipMs, 20.0);
    uint32_t position = 12345;
    EXPECT_EQ(lv::sound::channelGetPosition(player.channel, &position), Result::InvalidHandle);
    EXPECT_EQ(lv::sound::channelSetMute(player.channel, true), Result::InvalidHandle);
    // The stream itself is still there and plays again.
    ChannelHandle again = 0;
    EXPECT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &again), Result::Ok);
    // A replay gets a fresh handle, so a caller still holding the old one cannot reach the new
    // channel by mistake.
    EXPECT_NE(again, player.channel);
}

// Plays the clip through SDL's disk driver (which writes what the device is given to a file
// and keeps real time) and returns the written samples.
std::vector<int16_t> playThroughDiskDriver(const lv::test::OggClip& clip, double muteFromMs,
                                           double muteToMs, uint32_t startMs = 0) {
    // The process id keeps test programs running at the same time apart. Calls within one process
    // share the name, which works because each call removes the file once it has read it.
    const auto file = std::filesystem::temp_directory_path() /
                      ("lv-sound-disk-" + std::to_string(::getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    {
        // The inner scope ends the player, and with it the system and its device, before the file
        // is read below. Reading earlier could miss samples not yet written out.
        Player player(clip.ogg, startMs);
        EXPECT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &player.channel),
                  Result::Ok);
        const auto start = SteadyClock::now();
        bool playing = true;
        // Each flag lets its call happen once. Passing 1e9 for both times gives an unmuted run,
        // since the loop gives up at 5000 ms. If a slow pass jumps from 290 to 710 ms with limits
        // of 300 and 700, mute and unmute both happen in that pass.
        bool mutedOnce = false, unmuted = false;
        while (playing && msSince(start) < 5000.0) {
            const double elapsed = msSince(start);
            if (!mutedOnce && elapsed >= muteFromMs) {
                EXPECT_EQ(lv::sound::channelSetMute(player.channel, true), Result::Ok);
                mutedOnce = true;
            }
            if (mutedOnce && !unmuted && elapsed >= muteToMs) {
                EXPECT_EQ(lv::sound::channelSetMute(player.channel, false), Result::Ok);
                unmuted = true;
            }
            // The result is not checked because the query that reports the end also returns an
            // error; playing alone decides whether the loop goes on.
            lv::sound::channelIsPlaying(player.channel, &playing);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(playing);
    }
    const std::vector<uint8_t> bytes = lv::test::readWholeFile(file);
    std::filesystem::remove(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Joins two bytes, low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1
        // through the signed cast.
        samples[i] =
            static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    }
    return samples;
}

// SDL writes silent periods while a device is still paused between its opening and its start;
// both sides are compared from their first sound on.
std::vector<int16_t> fromFirstSound(const std::vector<int16_t>& samples, int channels) {
    size_t frame = 0;
    // Looks only at whole frames. Four stereo samples give frames 0 and 1; if both are silent,
    // frame ends at 2 and the result is empty.
    while ((frame + 1) * channels <= samples.size()) {
        bool silent = true;
        // A frame is silent only when every channel is zero, so (0, 5) already counts as sound.
        // Cutting at whole frames keeps left and right in their places.
        for (int c = 0; c < channels; ++c) silent = silent && samples[frame * channels + c] == 0;
        if (!silent)
            break;
        ++frame;
    }
    return std::vector<int16_t>(samples.begin() + static_cast<long>(frame * channels),
                                samples.end());
}

TEST(SoundDiskDriver, WrittenSamplesEqualTheDecode) {
    const lv::test::OggClip clip = lv::test::makeOggClip(0.8);
    ASSERT_EQ(clip.error, "");
    const std::vector<int16_t> reference = fromFirstSound(clip.reference, clip.channels);
    const std::vector<int16_t> all = playThroughDiskDriver(clip, 1e9, 1e9);
    // The trimmed part is limited next: 8192 samples are 4096 stereo frames, about 93 ms at 44100
    // Hz. Without that limit, a long delay before the stream would go unnoticed, as trimming hides
    // it.
    const std::vector<int16_t> written = fromFirstSound(all, clip.channels);
    // Whatever SDL wrote before the stream is at most one short stretch of silence.
    EXPECT_LE(all.size() - written.size(), 8192u);
    // Has to be an ASSERT, since the loop below indexes written up to the reference's length.
    ASSERT_GE(written.size(), reference.size());
    size_t mismatches = 0;
    // Counting gives one failure with a total, where a check per sample could print tens of
    // thousands of lines.
    for (size_t i = 0; i < reference.size(); ++i) mismatches += written[i] != reference[i];
    EXPECT_EQ(mismatches, 0u);
    // After the stream, the device only gets silence.
    for (size_t i = reference.size(); i < written.size(); ++i) ASSERT_EQ(written[i], 0);
}

TEST(SoundDiskDriver, AStartPointSkipsExactlyTheFramesBeforeIt) {
    const lv::test::OggClip clip = lv::test::makeOggClip(1.0);
    ASSERT_EQ(clip.error, "");
    // 44.1 frames a millisecond: 333 ms is no whole number of frames, so the start rounds up.
    const uint32_t startMs = 333;
    // Adding 999 before dividing rounds up: 333 * 44100 = 14685300, plus 999 is 14686299, and
    // dividing by 1000 gives frame 14686, the first one at or after 333 ms. In the interleaved
    // reference that is sample 29372.
    const size_t startFrame = (size_t{startMs} * clip.rate + 999) / 1000;
    const std::vector<int16_t> tail(
        clip.reference.begin() + static_cast<long>(startFrame * clip.channels),
        clip.reference.end());
    // Only the written side is trimmed, so the tail has to begin with a sounding frame for the two
    // to line up. Being one frame early or late would shift every sample and show up as
    // mismatches.
    const std::vector<int16_t> written =
        fromFirstSound(playThroughDiskDriver(clip, 1e9, 1e9, startMs), clip.channels);
    ASSERT_GE(written.size(), tail.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < tail.size(); ++i) mismatches += written[i] != tail[i];
    EXPECT_EQ(mismatches, 0u);
}

// Two players share one clip of 1000 ms: one starts at 700 ms, the other at 5000 ms, well past the
// end.
TEST(SoundSilentOutput, PositionCountsFromTheStartPointAndAStartPastTheEndFinishes) {
    useSilentOutput();
    const lv::test::OggClip clip = lv::test::makeOggClip(1.0);
    ASSERT_EQ(clip.error, "");
    {
        Player player(clip.ogg, 700);
        ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &player.channel),
                  Result::Ok);
        uint32_t first = 0;
        ASSERT_EQ(lv::sound::channelGetPosition(player.channel, &first), Result::Ok);
        // Positions count from the beginning of the track, not from the moment of play, so the
        // first reading is already 700 or more. The upper bound allows 60 ms for the time between
        // play and query.
        EXPECT_GE(first, 700u);
        EXPECT_LE(first, 760u);
        // The 300 ms after the start point are all that is left to hear.
        const auto start = SteadyClock::now();
        bool playing = true;
        uint32_t last = first;
        while (playing && msSince(start) < 3000.0) {
            lv::sound::systemUpdate(player.system);
            lv::sound::channelIsPlaying(player.channel, &playing);
            if (playing)
                lv::sound::channelGetPosition(player.channel, &last);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(playing);
        EXPECT_NEAR(msSince(start), 300.0, 150.0);
        // The last position approaches the full 1000 ms, although only about 300 ms were played.
        EXPECT_NEAR(last, 1000.0, 25.0);
    }
    {
        // A start beyond the end is no error: the stream is created and the play is accepted, but
        // the channel finishes almost at once.
        Player player(clip.ogg, 5000);
        ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &player.channel),
                  Result::Ok);
        const auto start = SteadyClock::now();
        bool playing = true;
        while (playing && msSince(start) < 1000.0) {
            lv::sound::systemUpdate(player.system);
            lv::sound::channelIsPlaying(player.channel, &playing);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(playing);
        EXPECT_LT(msSince(start), 200.0);
    }
}

// Mutes from about 300 to 700 ms of a 1.2 s clip, leaving sound on both sides. Comparing equal
// indexes shows that the audio after the mute comes at its original place.
TEST(SoundDiskDriver, MutedStretchIsZeroAndTheRestIsUnmoved) {
    const lv::test::OggClip clip = lv::test::makeOggClip(1.2);
    ASSERT_EQ(clip.error, "");
    const std::vector<int16_t> reference = fromFirstSound(clip.reference, clip.channels);
    const std::vector<int16_t> written =
        fromFirstSound(playThroughDiskDriver(clip, 300.0, 700.0), clip.channels);
    ASSERT_GE(written.size(), reference.size());
    // Every sample is either the decode's or silence, and the silenced ones form one stretch
    // (muting drops samples, it does not hold them back).
    size_t firstSilenced = SIZE_MAX, lastSilenced = 0, other = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        // A sample that is zero in the reference as well counts as equal, so natural zeros outside
        // the mute do not widen the stretch.
        if (written[i] == reference[i])
            continue;
        if (written[i] != 0) {
            ++other;
            continue;
        }
        // SIZE_MAX marks "none found yet", and any real index is smaller. The ASSERT after the
        // loop uses it to catch a mute that had no effect.
        firstSilenced = std::min(firstSilenced, i);
        lastSilenced = i;
    }
    EXPECT_EQ(other, 0u);
    ASSERT_NE(firstSilenced, SIZE_MAX);
    // Walks the range between both ends, because the loop above would accept a reference sample
    // sounding in the middle of it.
    for (size_t i = firstSilenced; i <= lastSilenced; ++i) ASSERT_EQ(written[i], 0) << i;
    // Converts an index distance in interleaved samples to time: 35280 samples / 2 channels /
    // 44100 Hz are 400 ms.
    const double stretchMs =
        1000.0 * static_cast<double>(lastSilenced - firstSilenced) / clip.channels / clip.rate;
    const double startMs = 1000.0 * static_cast<double>(firstSilenced) / clip.channels / clip.rate;
    // Device periods are about 23 ms; the stretch follows the mute calls to within a few.
    EXPECT_NEAR(stretchMs, 400.0, 120.0);
    EXPECT_NEAR(startMs, 300.0, 120.0);
}

TEST(SoundStreams, RefusesDataThatIsNotOggVorbis) {
    SystemHandle system = 0;
    ASSERT_EQ(lv::sound::systemCreate(&system), Result::Ok);
    SoundHandle sound = 0;
    const std::string text = "This is plain text, not an Ogg stream at all.";
    lv::sound::StreamInfo info;
    info.length = static_cast<uint32_t>(text.size());
    // Before init, then after.
    EXPECT_EQ(lv::sound::systemCreateStream(system, text.data(), info, &sound),
              Result::NotInitialized);
    ASSERT_EQ(lv::sound::systemInit(system, 1), Result::Ok);
    // The same bytes gave NotInitialized before the init, so a system's state is checked ahead of
    // the data's format.
    EXPECT_EQ(lv::sound::systemCreateStream(system, text.data(), info, &sound), Result::Format);
    // A truncated Ogg file (only its first page) is refused too.
    const lv::test::OggClip clip = lv::test::makeOggClip(0.3);
    ASSERT_EQ(clip.error, "");
    // Only the stated length shrinks; the pointer still leads to the complete file. The refusal
    // therefore also shows that the layer keeps to info.length.
    info.length = 58;
    EXPECT_EQ(lv::sound::systemCreateStream(system, clip.ogg.data(), info, &sound), Result::Format);
    lv::sound::StreamInfo wrongSize;
    // The data and length are valid here, which leaves the size field as the sole reason for
    // BadParameter. The other streams keep its default.
    wrongSize.size = 4;
    wrongSize.length = static_cast<uint32_t>(clip.ogg.size());
    EXPECT_EQ(lv::sound::systemCreateStream(system, clip.ogg.data(), wrongSize, &sound),
              Result::BadParameter);
    EXPECT_STRNE(lv::sound::errorString(Result::Format), lv::sound::errorString(Result::Ok));
    EXPECT_EQ(lv::sound::systemClose(system), Result::Ok);
    EXPECT_EQ(lv::sound::systemRelease(system), Result::Ok);
    uint32_t version = 0;
    // After the release the handle is refused, even for a plain version query.
    EXPECT_EQ(lv::sound::systemGetVersion(system, &version), Result::InvalidHandle);
}

TEST(SoundStreams, ChainedStreamsPlayEveryLinkOrAreRefusedWhenTheLinksDiffer) {
    // Two Ogg files one after the other make a chained stream of two links.
    auto chain = [](const lv::test::OggClip& a, const lv::test::OggClip& b) {
        std::vector<uint8_t> bytes = a.ogg;
        bytes.insert(bytes.end(), b.ogg.begin(), b.ogg.end());
        return bytes;
    };
    const lv::test::OggClip first = lv::test::makeOggClip(1.00, 44100, 2, 101);
    const lv::test::OggClip same = lv::test::makeOggClip(1.20, 44100, 2, 102);
    // This clip differs from the first in rate and the next one in channel count, so each half of
    // the format rule is tried by itself.
    const lv::test::OggClip slower = lv::test::makeOggClip(1.10, 22050, 2, 103);
    const lv::test::OggClip mono = lv::test::makeOggClip(1.30, 44100, 1, 104);
    // The list holds pointers because a braced list of the clips themselves would copy their
    // sample buffers.
    for (const auto* clip : {&first, &same, &slower, &mono}) ASSERT_EQ(clip->error, "");

    lv::sound::DecodedAudio audio;
    std::string error;
    const std::vector<uint8_t> good = chain(first, same);
    // Links of one format are accepted (how many samples libvorbisfile then hands out across
    // the join is its business).
    ASSERT_TRUE(lv::sound::decodeOgg(good.data(), good.size(), &audio, &error)) << error;
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.channels, 2);

    SystemHandle system = 0;
    ASSERT_EQ(lv::sound::systemCreate(&system), Result::Ok);
    ASSERT_EQ(lv::sound::systemInit(system, 1), Result::Ok);
    for (const auto* other : {&slower, &mono}) {
        const std::vector<uint8_t> mixed = chain(first, *other);
        EXPECT_FALSE(lv::sound::decodeOgg(mixed.data(), mixed.size(), &audio, &error));
        // The wording of the message is part of the test: changing it in the decoder means
        // changing it here. It also tells this refusal apart from other decode errors.
        EXPECT_NE(error.find("links differ in rate or channel count"), std::string::npos) << error;
        lv::sound::StreamInfo info;
        info.length = static_cast<uint32_t>(mixed.size());
        SoundHandle sound = 0;
        EXPECT_EQ(lv::sound::systemCreateStream(system, mixed.data(), info, &sound),
                  Result::Format);
    }
    // Released without a systemClose first, which an initialised system accepts.
    EXPECT_EQ(lv::sound::systemRelease(system), Result::Ok);
}

TEST(SoundStreams, APlayOnABusySystemTakesOverTheOldestChannel) {
    useSilentOutput();
    const lv::test::OggClip clip = lv::test::makeOggClip(0.4);
    ASSERT_EQ(clip.error, "");
    Player player(clip.ogg);
    ChannelHandle first = 0, second = 0;
    ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &first), Result::Ok);
    ASSERT_EQ(lv::sound::systemPlaySound(player.system, player.sound, false, &second), Result::Ok);
    // Starts out true so that the false checked below must have been written by the query, even
    // though that query returns an error.
    bool playing = true;
    // A channel that was taken over answers ChannelStolen, while one that ran to its end or lost
    // its sound answers InvalidHandle, so callers can tell the cases apart.
    EXPECT_EQ(lv::sound::channelIsPlaying(first, &playing), Result::ChannelStolen);
    EXPECT_FALSE(playing);
    EXPECT_EQ(lv::sound::channelIsPlaying(second, &playing), Result::Ok);
    EXPECT_TRUE(playing);
    // The same call with false as its third argument succeeded above, so it is the true that gets
    // refused.
    EXPECT_EQ(lv::sound::systemPlaySound(player.system, player.sound, true, &second),
              Result::BadParameter);
}

TEST(SoundStreams, KeepsItsOwnCopyAndDecodesLikeTheReference) {
    useSilentOutput();
    const lv::test::OggClip clip = lv::test::makeOggClip(0.4);
    ASSERT_EQ(clip.error, "");
    lv::sound::DecodedAudio decoded;
    std::string error;
    ASSERT_TRUE(lv::sound::decodeOgg(clip.ogg.data(), clip.ogg.size(), &decoded, &error)) << error;
    EXPECT_EQ(decoded.rate, clip.rate);
    EXPECT_EQ(decoded.channels, clip.channels);
    // Compares length and every sample, so the decoder has to match oggdec exactly, with no
    // tolerance for rounding.
    EXPECT_EQ(decoded.samples, clip.reference);
    EXPECT_FALSE(lv::sound::decodeOgg("nope", 4, &decoded, &error));
    EXPECT_FALSE(error.empty());

    // The caller's bytes may go away once the stream exists.
    std::vector<uint8_t> bytes = clip.ogg;
    // The setup is written out instead of using Player, so that the source buffer can be destroyed
    // between creating the stream and playing it, and the result of each release can be checked.
    SystemHandle system = 0;
    SoundHandle sound = 0;
    ChannelHandle channel = 0;
    ASSERT_EQ(lv::sound::systemCreate(&system), Result::Ok);
    uint32_t version = 0;
    ASSERT_EQ(lv::sound::systemGetVersion(system, &version), Result::Ok);
    EXPECT_GE(version, 0x00041207u);
    ASSERT_EQ(lv::sound::systemInit(system, 1), Result::Ok);
    lv::sound::StreamInfo info;
    info.length = static_cast<uint32_t>(bytes.size());
    ASSERT_EQ(lv::sound::systemCreateStream(system, bytes.data(), info, &sound), Result::Ok);
    // Zeroed before it is freed, because freed memory may keep its old contents for a while and
    // would let a stream that still pointed at it appear to work.
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
    bytes.shrink_to_fit();
    ASSERT_EQ(lv::sound::systemPlaySound(system, sound, false, &channel), Result::Ok);
    bool playing = false;
    EXPECT_EQ(lv::sound::channelIsPlaying(channel, &playing), Result::Ok);
    EXPECT_TRUE(playing);
    // Releasing the sound stops its channel.
    EXPECT_EQ(lv::sound::soundRelease(sound), Result::Ok);
    EXPECT_EQ(lv::sound::channelIsPlaying(channel, &playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);
    // A second release of the same sound is reported as an invalid handle, and the close and
    // release of the system still succeed after it.
    EXPECT_EQ(lv::sound::soundRelease(sound), Result::InvalidHandle);
    EXPECT_EQ(lv::sound::systemClose(system), Result::Ok);
    EXPECT_EQ(lv::sound::systemRelease(system), Result::Ok);
}

}  // namespace
