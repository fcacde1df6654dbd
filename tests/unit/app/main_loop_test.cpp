#include <gtest/gtest.h>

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
    void renderFrame(uint32_t t) override {
        frames.push_back(t);
        log.push_back("frame " + std::to_string(t));
        if (onFrame) {
            onFrame(*this);
        }
    }

    std::deque<QueuedMessage> messages;
    std::deque<int32_t> positions;
    std::deque<uint32_t> clock;
    std::vector<uint32_t> frames;
    std::vector<std::string> log;
    void (*onFrame)(ScriptedSource&) = nullptr;
    int passes = 0;
    bool overran = false;
};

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
    runMainLoop(source, start);
    // Exactly 267000 ms does not end it; the first later time is rendered and ends it.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{0, 1000, 267000, 267001}));
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, MusicOffTimeIsUnsignedAcrossTheTimerWrap) {
    const uint32_t start = 0xFFFFFF00u;
    source.clock = {0xFFFFFF80u, 0x00000100u, 0x00041400u};
    runMainLoop(source, start);
    ASSERT_EQ(source.frames.size(), 3u);
    EXPECT_EQ(source.frames[0], 0x80u);
    EXPECT_EQ(source.frames[1], 0x200u);
    EXPECT_GT(source.frames[2], kMusicOffRunMs);
}

TEST_F(MainLoop, MusicOnRendersThePositionAndStopsWithoutAFrameWhenTheSongEnds) {
    source.positions = {0, 40, 180000, 300000, kPositionStopped};
    runMainLoop(source, 0);
    // The music clock has no run-time limit; only the stop ends it, and renders nothing.
    EXPECT_EQ(source.frames, (std::vector<uint32_t>{0, 40, 180000, 300000}));
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, APassThatHandlesAMessageRendersNothing) {
    source.positions = {10, 20, kPositionStopped};
    source.messages = {{nullptr, MsgKeyDown, KeyReturn, 1}, {nullptr, MsgChar, 'x', 1}};
    runMainLoop(source, 0);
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
    runMainLoop(source, 0);
    const std::vector<std::string> expected = {"frame 100", "dispatch 256", "dispatch 18"};
    EXPECT_EQ(source.log, expected);
    EXPECT_FALSE(source.overran);
}

TEST_F(MainLoop, ClosingTheWindowEndsTheLoopThroughDestroy) {
    source.positions = {100};
    source.messages = {{nullptr, MsgDestroy, 0, 0}};
    runMainLoop(source, 0);
    const std::vector<std::string> expected = {"dispatch 2", "dispatch 18"};
    EXPECT_EQ(source.log, expected);
}

}  // namespace
