// The music player: music off makes no sound-layer call; music on drives the main loop's clock
// from a real Ogg clip and ends it when the song stops; the FMOD-style error checks.
#include "audio/music_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../sound/ogg_fixture.h"
#include "app/main_loop.h"
#include "core/demo_settings.h"
#include "pack/pack_writer.h"
#include "resources/resource_pack.h"

namespace {

using lv::sound::ChannelHandle;
using lv::sound::Result;
using lv::sound::SoundHandle;
using lv::sound::SystemHandle;

// Every call the player makes is logged, then answered by `overrides` where one is set and by
// the real sound layer otherwise.
std::vector<std::string> g_log;
// Value-initialised, so an entry that no test has set is null and the real function answers. Only
// systemCreate, systemGetVersion, channelIsPlaying and channelGetPosition are looked up here; the
// other wrappers go straight to the real layer.
SoundCalls g_overrides{};

// The name is logged before the call is made, so the log shows the attempt even when the call
// fails or is scripted.
Result logCreate(SystemHandle* s) {
    g_log.push_back("systemCreate");
    return (g_overrides.systemCreate ? g_overrides.systemCreate : lv::sound::systemCreate)(s);
}
Result logGetVersion(SystemHandle s, uint32_t* v) {
    g_log.push_back("systemGetVersion");
    return (g_overrides.systemGetVersion ? g_overrides.systemGetVersion
                                         : lv::sound::systemGetVersion)(s, v);
}
Result logInit(SystemHandle s, int n) {
    g_log.push_back("systemInit(" + std::to_string(n) + ")");
    return lv::sound::systemInit(s, n);
}
// Logs the length in bytes rather than the data, which lets a test check that the whole clip was
// handed over.
Result logCreateStream(SystemHandle s, const void* d, const lv::sound::StreamInfo& i,
                       SoundHandle* h) {
    g_log.push_back("systemCreateStream(" + std::to_string(i.length) + ")");
    return lv::sound::systemCreateStream(s, d, i, h);
}
Result logPlay(SystemHandle s, SoundHandle h, bool paused, ChannelHandle* c) {
    g_log.push_back(std::string("systemPlaySound(") + (paused ? "paused" : "now") + ")");
    return lv::sound::systemPlaySound(s, h, paused, c);
}
Result logUpdate(SystemHandle s) {
    g_log.push_back("systemUpdate");
    return lv::sound::systemUpdate(s);
}
Result logClose(SystemHandle s) {
    g_log.push_back("systemClose");
    return lv::sound::systemClose(s);
}
Result logRelease(SystemHandle s) {
    g_log.push_back("systemRelease");
    return lv::sound::systemRelease(s);
}
Result logSoundRelease(SoundHandle h) {
    g_log.push_back("soundRelease");
    return lv::sound::soundRelease(h);
}
Result logIsPlaying(ChannelHandle c, bool* p) {
    g_log.push_back("channelIsPlaying");
    return (g_overrides.channelIsPlaying ? g_overrides.channelIsPlaying
                                         : lv::sound::channelIsPlaying)(c, p);
}
Result logGetPosition(ChannelHandle c, uint32_t* p) {
    g_log.push_back("channelGetPosition");
    return (g_overrides.channelGetPosition ? g_overrides.channelGetPosition
                                           : lv::sound::channelGetPosition)(c, p);
}
Result logSetMute(ChannelHandle c, bool m) {
    g_log.push_back(std::string("channelSetMute(") + (m ? "true" : "false") + ")");
    return lv::sound::channelSetMute(c, m);
}
const char* logErrorString(Result r) {
    g_log.push_back("errorString");
    return lv::sound::errorString(r);
}

// Filled by position, so the order must follow the fields of SoundCalls. logUpdate, logClose and
// logRelease share a signature: swapping them would still compile, and the log would then name the
// wrong call.
const SoundCalls kLoggingCalls = {
    logCreate,      logGetVersion, logInit,        logCreateStream, logPlay,
    logUpdate,      logClose,      logRelease,     logSoundRelease, logIsPlaying,
    logGetPosition, logSetMute,    logErrorString,
};

class MusicPlayerTest : public testing::Test {
protected:
    // All of this has to stand before a test builds its player, because the constructor already
    // calls the sound layer through MusicPlayer::calls when music is on.
    void SetUp() override {
        // Threadsafe death tests start the binary anew and run the test body again up to the
        // EXPECT_EXIT, instead of going on in a forked copy that would hold only the calling
        // thread.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The silent output on every machine: it keeps real time like a device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_log.clear();
        g_overrides = SoundCalls{};
        MusicPlayer::calls = &kLoggingCalls;
        demoSettings.music = true;
    }
    // The call table and the settings are global, so the real layer and music on are put back for
    // tests in the same binary that do not use this fixture.
    void TearDown() override {
        MusicPlayer::calls = &kSoundLayerCalls;
        demoSettings.music = true;
    }
    // Compares whole strings, arguments included, so "channelSetMute(true)" and
    // "channelSetMute(false)" are counted apart.
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(g_log.begin(), g_log.end(), call));
    }
};

// The main loop over the player, as the show runs it, with no window messages.
struct PlayerLoop : LoopSource {
    explicit PlayerLoop(MusicPlayer& p) : player(p) {}
    bool peekMessage(lv::os::QueuedMessage&) override { return false; }
    void dispatch(const lv::os::QueuedMessage&) override {}
    // Counts the passes that were told -2, the player's answer once the song has ended, so a test
    // can tell that ending from one on the timer.
    int32_t musicPosition() override {
        const int32_t position = player.position();
        if (position == -2)
            ++stopped;
        return position;
    }
    uint32_t now() override { return clockMs; }
    void pauseMusic(bool paused) override { player.setPaused(paused); }
    void seekMusic(uint32_t ms) override { player.seek(ms); }
    void saveFrame() override {}
    void toggleFullscreen() override {}
    void presentAgain() override {}
    void idle() override {}
    // The hook runs before the clock moves, so it sees the same time that was just recorded. The
    // sleep keeps a music-on loop from spinning: at 1 ms or more a frame, a 700 ms clip gives
    // about 700 frames at most.
    void renderFrame(uint32_t t, const FrameStats*) override {
        frames.push_back(t);
        if (onFrame)
            onFrame(t);
        clockMs += 1000;  // the system timer, for music off
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MusicPlayer& player;
    int stopped = 0;
    uint32_t clockMs = 0;
    std::vector<uint32_t> frames;
    std::function<void(uint32_t)> onFrame;
};

TEST_F(MusicPlayerTest, MusicOffMakesNoSoundCallAndRunsOnTheTimer) {
    // Switched off before the player is built, since with music on the constructor alone would
    // already fill the log.
    demoSettings.music = false;
    MusicPlayer player;
    player.load();
    player.play();
    player.unmute();
    // "m" does nothing.
    player.toggleMute();
    // Checked after one press and again after three in all. Both counts are odd, so a flag that
    // did flip would read true at either check.
    EXPECT_FALSE(player.muted);
    player.toggleMute();
    player.toggleMute();
    EXPECT_FALSE(player.muted);
    EXPECT_EQ(player.position(), -1);
    EXPECT_EQ(player.position(), -1);

    // With music off the player answers -1 for its position, and the loop takes its time from
    // now(), which here moves by 1000 ms with each rendered frame.
    PlayerLoop loop(player);
    runMainLoop(loop, LoopOptions{});
    // The timer's clock: frames at 0, 1000, ... up to the first past 267000 ms.
    ASSERT_FALSE(loop.frames.empty());
    EXPECT_EQ(loop.frames.front(), 0u);
    EXPECT_EQ(loop.frames.back(), 268000u);
    EXPECT_EQ(loop.stopped, 0);

    player.shutdown();
    EXPECT_EQ(player.system, 0u);
    // The log covers the player's whole life, from constructor to shutdown. The streamed
    // g_log.front() is evaluated only when the check fails, so it is not reached with an empty
    // log.
    EXPECT_TRUE(g_log.empty()) << g_log.front();
}

TEST_F(MusicPlayerTest, MusicOnClockMuteAndTheEndOfTheSong) {
    const lv::test::OggClip clip = lv::test::makeOggClip(0.7);
    ASSERT_EQ(clip.error, "");
    // The reference holds the samples of all channels, so it is divided by the channel count
    // first. For example, 61740 samples in 2 channels at 44100 Hz are 30870 frames, or 700 ms.
    const uint32_t clipMs =
        static_cast<uint32_t>(1000 * (clip.reference.size() / clip.channels) / clip.rate);

    MusicPlayer player;
    // Construction alone creates the system, asks its version and initialises it, before there is
    // any track.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"systemCreate", "systemGetVersion", "systemInit(1)"}));
    EXPECT_GE(player.version, kRequiredSoundVersion);
    player.loadFrom(clip.ogg.data(), static_cast<uint32_t>(clip.ogg.size()));
    EXPECT_EQ(g_log.back(), "systemCreateStream(" + std::to_string(clip.ogg.size()) + ")");
    player.play();
    EXPECT_EQ(g_log.back(), "systemPlaySound(now)");
    player.unmute();
    EXPECT_EQ(g_log.back(), "channelSetMute(false)");

    PlayerLoop loop(player);
    std::vector<uint32_t> whileMuted;
    // The order of the three steps matters. The frame that mutes also records its time at once,
    // and a filled whileMuted then keeps the first condition from muting again after the second
    // toggle.
    loop.onFrame = [&](uint32_t t) {
        // "m" at 200 ms and again at 400 ms.
        if (t >= 200 && !player.muted && whileMuted.empty())
            player.toggleMute();
        if (player.muted)
            whileMuted.push_back(t);
        if (t >= 400 && player.muted)
            player.toggleMute();
    };
    const auto start = std::chrono::steady_clock::now();
    runMainLoop(loop, LoopOptions{});
    const auto ranMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();

    // The loop ended on the song's end: one pass saw -2, and it rendered nothing.
    EXPECT_EQ(loop.stopped, 1);
    ASSERT_GT(loop.frames.size(), 10u);
    EXPECT_TRUE(std::is_sorted(loop.frames.begin(), loop.frames.end()));
    // The music clock must agree with both the clip and real time. For a 700 ms clip the last
    // frame has to lie between 640 and 760 ms, and the loop must have run for at least 670 ms.
    EXPECT_NEAR(static_cast<double>(loop.frames.back()), clipMs, 60.0);
    EXPECT_GE(ranMs, static_cast<long>(clipMs) - 30);
    // Muted, the clock went on.
    ASSERT_GT(whileMuted.size(), 2u);
    EXPECT_GT(whileMuted.back(), whileMuted.front() + 100);
    EXPECT_EQ(count("channelSetMute(true)"), 1u);
    // One comes from unmute() before the loop, the other from the second toggle inside it.
    EXPECT_EQ(count("channelSetMute(false)"), 2u);
    EXPECT_FALSE(player.muted);
    // One sound-system update per position query.
    EXPECT_EQ(count("systemUpdate"), loop.frames.size() + 1);

    // After the end the player keeps saying so.
    EXPECT_EQ(player.position(), -2);
    g_log.clear();
    player.shutdown();
    // The sound goes first, while its system still exists, and the system is closed before it is
    // released.
    EXPECT_EQ(g_log, (std::vector<std::string>{"soundRelease", "systemClose", "systemRelease"}));
}

// Pause holds the position while time goes by, resume plays on from it; a seek moves it, also
// once the song has ended; the mute state outlives the restarts.
TEST_F(MusicPlayerTest, PauseResumeAndSeek) {
    const lv::test::OggClip clip = lv::test::makeOggClip(1.5);
    ASSERT_EQ(clip.error, "");
    MusicPlayer player;
    player.loadFrom(clip.ogg.data(), static_cast<uint32_t>(clip.ogg.size()));
    player.play();
    // Polls every 5 ms and gives up after 10 s without failing by itself, so the check that
    // follows each wait is what reports a timeout.
    const auto waitUntil = [&](auto done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitUntil([&] { return player.position() >= 200; });
    player.setPaused(true);
    const int32_t held = player.position();
    EXPECT_GE(held, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(player.position(), held);
    // A seek while paused only moves the held position.
    player.seek(100);
    EXPECT_EQ(player.position(), 100);
    // The mute is switched while paused, so resuming has to carry it over to the channel it
    // starts. It is the last call that resume makes, after the play.
    player.toggleMute();
    player.setPaused(false);
    EXPECT_EQ(g_log.back(), "channelSetMute(true)");  // the new channel is muted too
    EXPECT_GE(player.position(), 100);
    // Real time passes between the resume and this query, so anything from 100 to 349 ms is
    // accepted instead of exactly 100.
    EXPECT_LT(player.position(), 100 + 250);
    waitUntil([&] { return player.position() >= 300; });
    EXPECT_GE(player.position(), 300);

    // Past the end the player says so; a seek plays again from there.
    player.seek(1400);
    // About 100 ms of the 1500 ms clip are left after the seek, so -2 arrives well within the 10 s
    // limit.
    waitUntil([&] { return player.position() == -2; });
    EXPECT_EQ(player.position(), -2);
    player.seek(0);
    const int32_t again = player.position();
    EXPECT_GE(again, 0);
    EXPECT_LT(again, 250);
    player.shutdown();
}

TEST_F(MusicPlayerTest, DataThatIsNotOggPrintsTheErrorAndExits) {
    MusicPlayer player;
    const std::string notOgg = "RIFF....WAVEfmt this is not an Ogg stream";
    // EXPECT_EXIT matches its pattern against the child's standard error only, so the statement
    // first points standard output there. Without that the message would not be seen.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the message goes to standard output
            player.loadFrom(notOgg.data(), static_cast<uint32_t>(notOgg.size()));
        },
        testing::ExitedWithCode(255),
        "FMOD error! \\(3\\) The data is not an Ogg Vorbis stream this sound system can "
        "decode\\.\n");
}

// The show's track from a pack: a track that does not decode keeps its line on standard
// output and names the pack's entry on standard error; bytes from elsewhere name no entry.
TEST_F(MusicPlayerTest, ATrackThatDoesNotDecodeNamesItsEntry) {
    // The process id keeps test processes apart, including the death test's child, which runs this
    // body again from the top and writes a pack of its own.
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("broken_track_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Starts with the Ogg page marker, unlike the RIFF text in the test above, so a check of the
    // first four bytes alone would let it through.
    const std::string notOgg = "OggS but nothing an Ogg Vorbis decoder could read after it";
    std::string error;
    ASSERT_TRUE(writePack(
        (dir / "lumenvale.salad").string(),
        {{"koberantechhouse4demo.ogg", std::vector<uint8_t>(notOgg.begin(), notOgg.end())}},
        &error))
        << error;
    ResourcePack::overridePath = (dir / "lumenvale.salad").string();
    MusicPlayer player;
    // Both outputs end up in one stream, so the pattern also fixes their order: the error line
    // first, then the line naming the entry, with nothing after it.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            player.load();
        },
        testing::ExitedWithCode(255),
        "FMOD error! \\(3\\) The data is not an Ogg Vorbis stream this sound system can "
        "decode\\.\nsound: the track, the pack's entry \"koberantechhouse4demo\\.ogg\", does not "
        "decode\n$");
    // The path is static and would otherwise point later loads at a pack that the next line
    // deletes.
    ResourcePack::overridePath.clear();
    std::filesystem::remove_all(dir);
}

// Reports success with a number below the required 0x00041207, so the version itself is what makes
// the player refuse, not a failed query.
Result oldVersion(SystemHandle, uint32_t* version) {
    *version = 0x00041106;
    return Result::Ok;
}

TEST_F(MusicPlayerTest, OldVersionLeavesTheSystemUninitialisedAndLoadFails) {
    // Set before the player exists, because the constructor asks for the version and prints its
    // complaint there; the capture surrounds it for the same reason.
    g_overrides.systemGetVersion = oldVersion;
    testing::internal::CaptureStdout();
    MusicPlayer player;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error!  You are using an old version of FMOD 00041106.  This program requires "
              "00041207\n");
    EXPECT_EQ(count("systemInit(1)"), 0u);
    const lv::test::OggClip clip = lv::test::makeOggClip(0.2);
    ASSERT_EQ(clip.error, "");
    // The stream is refused on a system that was never initialised, with error 2, the number that
    // NotInitialized also prints in the last test.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            player.loadFrom(clip.ogg.data(), static_cast<uint32_t>(clip.ogg.size()));
        },
        testing::ExitedWithCode(255), "FMOD error! \\(2\\) ");
}

// Scripted answers of the channel queries.
Result g_playingResult = Result::Ok;
// SetUp does not reset these scripted answers, so values set by one test carry over to the next in
// the same process.
bool g_playingValue = true;
Result g_positionResult = Result::Ok;
uint32_t g_positionValue = 0;
// On a failing result the output is left unwritten, as in scriptedGetPosition, so the player has
// to go by the result and not by the value.
Result scriptedIsPlaying(ChannelHandle, bool* playing) {
    if (g_playingResult == Result::Ok)
        *playing = g_playingValue;
    return g_playingResult;
}
Result scriptedGetPosition(ChannelHandle, uint32_t* position) {
    if (g_positionResult == Result::Ok)
        *position = g_positionValue;
    return g_positionResult;
}

TEST_F(MusicPlayerTest, LostChannelAnswersAreNotErrors) {
    g_overrides.channelIsPlaying = scriptedIsPlaying;
    g_overrides.channelGetPosition = scriptedGetPosition;
    MusicPlayer player;
    struct Step {
        Result playingResult;
        bool playing;
        Result positionResult;
        uint32_t position;
        int32_t expected;
    };
    // The steps share one player and depend on their order: the two lost position queries answer
    // 1234 only because the first step left that time behind. In the last three the scripted 1300
    // never shows, since a channel that has stopped, or is lost to the playing query, means the
    // song is over.
    const Step steps[] = {
        {Result::Ok, true, Result::Ok, 1234, 1234},
        // The position query lost the channel: the last time stands.
        {Result::Ok, true, Result::InvalidHandle, 0, 1234},
        {Result::Ok, true, Result::ChannelStolen, 0, 1234},
        {Result::Ok, true, Result::Ok, 1250, 1250},
        {Result::Ok, false, Result::Ok, 1300, -2},
        {Result::InvalidHandle, false, Result::Ok, 1300, -2},
        {Result::ChannelStolen, false, Result::Ok, 1300, -2},
    };
    for (const Step& step : steps) {
        g_playingResult = step.playingResult;
        g_playingValue = step.playing;
        g_positionResult = step.positionResult;
        g_positionValue = step.position;
        EXPECT_EQ(player.position(), step.expected);
    }
}

TEST_F(MusicPlayerTest, OtherQueryResultsAreFatal) {
    g_overrides.channelIsPlaying = scriptedIsPlaying;
    g_overrides.channelGetPosition = scriptedGetPosition;
    MusicPlayer player;
    g_playingResult = Result::Memory;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            player.position();
        },
        testing::ExitedWithCode(255), "FMOD error! \\(4\\) Not enough memory");
    // The first failure ended only the child process, so the same player serves again. The playing
    // query must answer Ok now, or its error 4 could end the process in place of the position
    // query's error 2.
    g_playingResult = Result::Ok;
    g_playingValue = true;
    g_positionResult = Result::NotInitialized;
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            player.position();
        },
        testing::ExitedWithCode(255), "FMOD error! \\(2\\) ");
}

}  // namespace
