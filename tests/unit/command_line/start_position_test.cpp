// --start's two clocks: the music player starting its track at a point (the real sound layer on
// its silent output), and the timer's clock with the loop's beginning moved back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../sound/ogg_fixture.h"
#include "app/main_loop.h"
#include "audio/music_player.h"
#include "core/demo_settings.h"

namespace {

struct Loop : LoopSource {
    explicit Loop(MusicPlayer& p) : player(p) {}
    bool peekMessage(lv::os::QueuedMessage&) override { return false; }
    void dispatch(const lv::os::QueuedMessage&) override {}
    int32_t musicPosition() override { return player.position(); }
    uint32_t now() override { return clockMs; }
    void pauseMusic(bool) override {}
    void seekMusic(uint32_t) override {}
    void saveFrame() override {}
    void toggleFullscreen() override {}
    void presentAgain() override {}
    void idle() override {}
    void renderFrame(uint32_t t, const FrameStats*) override {
        frames.push_back(t);
        clockMs += 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    MusicPlayer& player;
    uint32_t clockMs = 5000;  // the timer's value when the loop begins, ms
    std::vector<uint32_t> frames;
};

TEST(StartPosition, TheMusicPlaysFromThereAndTheShowEndsWithTheTrack) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // the silent output, on any machine
    demoSettings.music = true;
    const lv::test::OggClip clip = lv::test::makeOggClip(1.0);
    ASSERT_EQ(clip.error, "");
    {
        MusicPlayer player;
        player.startMs = 600;
        player.loadFrom(clip.ogg.data(), static_cast<uint32_t>(clip.ogg.size()));
        player.play();
        Loop loop(player);
        const auto start = std::chrono::steady_clock::now();
        runMainLoop(loop, LoopOptions{});
        const double ranMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        ASSERT_FALSE(loop.frames.empty());
        EXPECT_GE(loop.frames.front(), 600u);
        EXPECT_LE(loop.frames.front(), 650u);
        EXPECT_NEAR(loop.frames.back(), 1000.0, 30.0);
        // Only the 400 ms after the start point were played.
        EXPECT_NEAR(ranMs, 400.0, 200.0);
        player.shutdown();
    }
}

TEST(StartPosition, WithMusicOffTheTimersClockStartsThereAndStillEndsAfter267s) {
    demoSettings.music = false;
    struct Case {
        uint32_t startMs;
        uint32_t firstFrame, lastFrame;  // ms of show time
    };
    const Case cases[] = {
        {0, 0, 268000},
        {200000, 200000, 268000},
        {266500, 266500, 267500},
        {300000, 300000, 300000},  // past the end: one frame, then the show is over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMs);
        MusicPlayer player;
        Loop loop(player);
        // What the show's entry does: the loop's beginning moved back by the start time.
        LoopOptions options;
        options.loopStart = loop.clockMs - c.startMs;
        runMainLoop(loop, options);
        ASSERT_FALSE(loop.frames.empty());
        EXPECT_EQ(loop.frames.front(), c.firstFrame);
        EXPECT_EQ(loop.frames.back(), c.lastFrame);
    }
    demoSettings.music = true;
}

}  // namespace
