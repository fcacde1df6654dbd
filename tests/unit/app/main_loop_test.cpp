#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window.h"

namespace {

using namespace lv::os;

// A scripted message queue, music position and timer. Messages are taken from `messages`
// first and then from the process's real queue (where the window procedure posts quit).
class ScriptedSource : public LoopSource {
public:
    bool peekMessage(QueuedMessage& message) override {
        if (!messages.empty()) {
            message = messages.front();
            messages.pop_front();
            return true;
        }
        return lv::os::peekMessage(message);
    }
    void dispatch(const QueuedMessage& message) override {
        log.push_back("dispatch " + std::to_string(message.message));
        if (message.message != MsgQuit) {
            mainWindowProcedure(message.window, message.message, message.wParam, message.lParam);
        }
    }
    int32_t musicPosition() override {
        // A loop that runs past the script ends here instead of spinning for ever.
        if (++passes > 1000) {
            overran = true;
            return kPositionStopped;
        }
        if (player) {
            // A player that moves on 100 ms a query and stops at its end.
            if (playerMs >= playerEndMs) {
                return kPositionStopped;
            }
            const int32_t p = playerMs;
            playerMs += 100;
            return p;
        }
        if (positions.empty()) {
            return kPositionMusicOff;
        }
        const int32_t p = positions.front();
        if (positions.size() > 1) {
            positions.pop_front();
        }
        return p;
    }
    uint32_t now() override {
        const uint32_t t = clock.empty() ? 0 : clock.front();
        if (clock.size() > 1) {
            clock.pop_front();
        }
        return t;
    }
    void renderFrame(uint32_t t, const FrameStats* overlay) override {
        frames.push_back(t);
        overlays.push_back(overlay != nullptr);
        log.push_back("frame " + std::to_string(t));
        if (onFrame) {
            onFrame(*this);
        }
    }
    void pauseMusic(bool paused) override {
        log.push_back(paused ? "pause" : "resume");
        musicPaused = paused;
    }
    void seekMusic(uint32_t ms) override {
        log.push_back("seek " + std::to_string(ms));
        playerMs = static_cast<int32_t>(ms);
    }
    void saveFrame() override { log.push_back("save"); }
    void toggleFullscreen() override { log.push_back("fullscreen"); }
    void presentAgain() override {
        log.push_back("present");
        ++presents;
    }
    void idle() override {
        ++idles;
        if (onIdle) {
            onIdle(*this);
        }
        if (idles > 1000) {
            messages.push_back({nullptr, MsgQuit, 0, 0});  // a pause the script never ends
            overran = true;
        }
    }
    void key(uint32_t vk, int64_t lParam = 1) {
        messages.push_back({nullptr, MsgKeyDown, vk, lParam});
    }

    std::deque<QueuedMessage> messages;
    std::deque<int32_t> positions;
    std::deque<uint32_t> clock;
    std::vector<uint32_t> frames;
    std::vector<std::string> log;
    std::vector<bool> overlays;  // per frame: whether the overlay was asked for
    void (*onFrame)(ScriptedSource&) = nullptr;
    void (*onIdle)(ScriptedSource&) = nullptr;
    int passes = 0;
    int idles = 0;
    int presents = 0;
    bool overran = false;
    bool player = false;  // the simulated player instead of `positions`
    int32_t playerMs = 0;
    int32_t playerEndMs = 1000000;
    bool musicPaused = false;
};

LoopOptions startingAt(uint32_t loopStart) {
    LoopOptions options;
    options.loopStart = loopStart;
    return options;
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        QueuedMessage drain;
        while (lv::os::peekMessage(drain)) {
        }
    }
    ScriptedSource source;
};

TEST_F(MainLoop, MusicOffRunsPast267000AndRendersTheLastFrame) {
    const uint32_t start = 5000;
    source.clock = {start + 0, start + 1000, start + 267000, start + 267001, start + 300000};
    runMainLoop(source, startingAt(start));
    // Exactly 267000 ms does not end it; the first later time is rendered and ends it.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{0, 1000, 267000, 267001}));
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, MusicOffTimeIsUnsignedAcrossTheTimerWrap) {
    const uint32_t start = 0xFFFFFF00u;
    source.clock = {0xFFFFFF80u, 0x00000100u, 0x00041400u};
    runMainLoop(source, startingAt(start));
    ASSERT_EQ(source.frames.size(), 3u);
    EXPECT_EQ(source.frames[0], 0x80u);
    EXPECT_EQ(source.frames[1], 0x200u);
    EXPECT_GT(source.frames[2], kMusicOffRunMs);
}

TEST_F(MainLoop, MusicOnRendersThePositionAndStopsWithoutAFrameWhenTheSongEnds) {
    source.positions = {0, 40, 180000, 300000, kPositionStopped};
    runMainLoop(source, startingAt(0));
    // The music clock has no run-time limit; only the stop ends it, and renders nothing.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{0, 40, 180000, 300000}));
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, APassThatHandlesAMessageRendersNothing) {
    source.positions = {10, 20, kPositionStopped};
    source.messages = {{nullptr, MsgKeyDown, KeyReturn, 1}, {nullptr, MsgChar, 'x', 1}};
    runMainLoop(source, startingAt(0));
    const std::vector<std::string> expected = {"dispatch 256", "dispatch 258", "frame 10",
                                               "frame 20"};
    EXPECT_EQ(source.log, expected);
}

TEST_F(MainLoop, EscapeEndsTheLoopAfterTheQuitIsDispatched) {
    source.positions = {100, 200, 300};
    // Escape arrives after the first frame; the procedure posts quit, the next pass takes it.
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 1) {
            s.messages.push_back({nullptr, MsgKeyDown, KeyEscape, 1});
        }
    };
    runMainLoop(source, startingAt(0));
    const std::vector<std::string> expected = {"frame 100", "dispatch 256", "dispatch 18"};
    EXPECT_EQ(source.log, expected);
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopThroughDestroy) {
    source.positions = {100};
    source.messages = {{nullptr, MsgDestroy, 0, 0}};
    runMainLoop(source, startingAt(0));
    const std::vector<std::string> expected = {"dispatch 2", "dispatch 18"};
    EXPECT_EQ(source.log, expected);
}

constexpr uint32_t F1 = KeyF1;
constexpr uint32_t F11 = KeyF1 + 10;
constexpr uint32_t F12 = KeyF1 + 11;

TEST(WatchKeys, KeysAndWhatTheyAsk) {
    struct Case {
        uint64_t key;
        int64_t lParam;
        WatchKey expected;
    };
    const Case cases[] = {
        {KeySpace, 1, WatchKey::Pause},
        {KeySpace, 1 | kKeyRepeat, WatchKey::None},  // held: no flicker of pause and resume
        {KeyLeft, 1, WatchKey::OrderBack},
        {KeyLeft, 1 | kKeyRepeat, WatchKey::OrderBack},  // held: goes on jumping
        {KeyRight, 1 | kKeyRepeat, WatchKey::OrderForward},
        {KeyHome, 1, WatchKey::ToStart},
        {F1, 1, WatchKey::Overlay},
        {KeyTab, 1, WatchKey::Overlay},
        {F11, 1, WatchKey::Fullscreen},
        {KeyReturn, 1 | kKeyAltDown, WatchKey::Fullscreen},
        {KeyReturn, 1, WatchKey::None},
        {F12, 1, WatchKey::SaveFrame},
        {F12, 1 | kKeyRepeat, WatchKey::None},
        // The show's own keys stay the window procedure's.
        {KeyEscape, 1, WatchKey::None},
        {'M', 1, WatchKey::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(watchKeyFor(c.key, c.lParam), c.expected) << c.key << " " << c.lParam;
    }
}

TEST(WatchKeys, OrderAtSwitchesHalfARowEarly) {
    const std::vector<uint32_t> starts = {0, 1000, 2000};
    struct Case {
        uint32_t t;
        int32_t order;
    };
    const Case cases[] = {
        {0, 0},   {985, 0},  // 985 + 14.6 is still before 1000
        {986, 1}, {1000, 1}, {1999, 2}, {2000, 2}, {900000, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderAt(starts, c.t), c.order) << c.t;
    }
}

TEST_F(MainLoop, PauseHoldsThePictureAndTheMusicPosition) {
    source.player = true;
    source.playerMs = 100;
    source.playerEndMs = 600;
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 2) {
            s.key(KeySpace);
        }
    };
    source.onIdle = [](ScriptedSource& s) {
        if (s.idles == 3) {
            s.key(KeySpace);
        }
    };
    runMainLoop(source, startingAt(0));
    // Frames 100 and 200, then 200 once more as the pause begins, shown again through the
    // paused passes, then on from where the player was held: nothing of the song was skipped.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{100, 200, 200, 300, 400, 500}));
    EXPECT_EQ(source.idles, 3);
    EXPECT_EQ(source.presents, 2);
    const std::vector<std::string> calls = {"pause", "resume"};
    std::vector<std::string> seen;
    for (const std::string& line : source.log) {
        if (line == "pause" || line == "resume") {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, calls);
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, PauseWithMusicOffHoldsTheTimersClock) {
    // The timer runs on through the pause; the show's clock does not.
    source.clock = {1000, 1100, 9000, 9000, 9100, 300000};
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 2) {
            s.key(KeySpace);
        }
    };
    source.onIdle = [](ScriptedSource& s) {
        if (s.idles == 1) {
            s.key(KeySpace);
        }
    };
    runMainLoop(source, startingAt(1000));
    ASSERT_GE(source.frames.size(), 4u);
    EXPECT_EQ(source.frames[0], 0u);
    EXPECT_EQ(source.frames[1], 100u);
    EXPECT_EQ(source.frames[2], 100u);  // paused
    // Resumed at timer 9000: the clock goes on from 100, not from 8000.
    EXPECT_EQ(source.frames[3], 100u);
    EXPECT_EQ(source.frames[4], 200u);
}

struct JumpCase {
    const char* name;
    uint32_t from;  // show time of the frame on the screen, ms
    std::vector<uint32_t> keys;
    std::vector<uint32_t> seeks;  // where the music was sent, in order
};

TEST_F(MainLoop, OrderJumpsLandOnTheFirstRowOfAnOrder) {
    const JumpCase cases[] = {
        {"Right: the next order", 1500, {KeyRight}, {2000}},
        {"Left: the order before", 2500, {KeyLeft}, {1000}},
        {"Left then Right returns", 2500, {KeyLeft, KeyRight}, {1000, 2000}},
        {"Right, Right", 100, {KeyRight, KeyRight}, {1000, 2000}},
        {"half a row before an order counts as in it", 1990, {KeyRight}, {3000}},
        {"Left in the first order stays at the start", 300, {KeyLeft}, {0}},
        {"Right in the last order does nothing", 3500, {KeyRight}, {}},
        {"Home", 3500, {KeyHome}, {0}},
    };
    for (const JumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource s;
        s.player = true;
        s.playerMs = static_cast<int32_t>(c.from);
        s.playerEndMs = 4000;
        static const JumpCase* current = nullptr;
        current = &c;
        s.onFrame = [](ScriptedSource& src) {
            if (src.frames.size() == 1) {
                for (uint32_t k : current->keys) {
                    src.key(k);
                }
            } else if (src.frames.size() == 2) {
                src.messages.push_back({nullptr, MsgQuit, 0, 0});
            }
        };
        LoopOptions options;
        options.orderStartMs = {0, 1000, 2000, 3000};
        runMainLoop(s, options);
        std::vector<uint32_t> seeks;
        for (const std::string& line : s.log) {
            if (line.rfind("seek ", 0) == 0) {
                seeks.push_back(static_cast<uint32_t>(std::stoul(line.substr(5))));
            }
        }
        EXPECT_EQ(seeks, c.seeks);
        ASSERT_EQ(s.frames.size(), 2u);
        // The next frame is the music's new position.
        EXPECT_EQ(s.frames[1], c.seeks.empty() ? c.from + 100 : c.seeks.back());
    }
}

TEST_F(MainLoop, LoopStartsOverWhenTheSongStops) {
    source.player = true;
    source.playerMs = 700;
    source.playerEndMs = 900;
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 4) {
            s.messages.push_back({nullptr, MsgQuit, 0, 0});
        }
    };
    LoopOptions options;
    options.loop = true;
    runMainLoop(source, options);
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{700, 800, 0, 100}));
    EXPECT_NE(std::find(source.log.begin(), source.log.end(), "seek 0"), source.log.end());
}

TEST_F(MainLoop, LoopWithMusicOffStartsOverPastTheRunTime) {
    source.clock = {0, 267001, 267001, 267101};
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 3) {
            s.messages.push_back({nullptr, MsgQuit, 0, 0});
        }
    };
    LoopOptions options;
    options.loop = true;
    runMainLoop(source, options);
    // The frame past the run time is still drawn, then the clock begins again.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{0, 267001, 0}));
}

TEST_F(MainLoop, OverlaySaveAndFullScreenKeys) {
    source.positions = {10, 20, 30, 40, kPositionStopped};
    // F12 before any frame has nothing to save; the others act at once.
    source.key(F12);
    source.onFrame = [](ScriptedSource& s) {
        if (s.frames.size() == 1) {
            s.key(F1);
            s.key(F12);
        } else if (s.frames.size() == 2) {
            s.key(F11);
        } else if (s.frames.size() == 3) {
            s.key(KeyTab);
        }
    };
    runMainLoop(source, startingAt(0));
    EXPECT_EQ(source.overlays, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(std::count(source.log.begin(), source.log.end(), "save"), 1);
    EXPECT_EQ(std::count(source.log.begin(), source.log.end(), "fullscreen"), 1);
    // The save comes after the first frame.
    const auto save = std::find(source.log.begin(), source.log.end(), "save");
    EXPECT_EQ(std::find(source.log.begin(), source.log.end(), "frame 10") < save, true);
}

}  // namespace
