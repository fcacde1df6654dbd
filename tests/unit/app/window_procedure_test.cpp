/*
 * Calls the window procedure directly with a null window and judges it by two side effects: the
 * messages it posts to the queue and the `muted` flag of the shared player. Both outlive a single
 * test, so the fixture empties the queue before and after each of its tests and clears the flag
 * before. The last test exercises the queue functions alone, without the procedure.
 */
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "audio/music_player.h"

namespace {

using namespace lv::os;

// Everything the procedure posted, in order; leaves the queue empty.
std::vector<uint32_t> drainQueue() {
    std::vector<uint32_t> taken;
    QueuedMessage message;
    while (peekMessage(message)) {
        taken.push_back(message.message);
    }
    return taken;
}

class WindowProcedure : public ::testing::Test {
protected:
    void SetUp() override {
        drainQueue();
        MusicPlayer::instance()->muted = false;
    }
    void TearDown() override { drainQueue(); }
};

TEST_F(WindowProcedure, EscapePostsQuitOtherKeysDoNot) {
    EXPECT_EQ(mainWindowProcedure(nullptr, MsgKeyDown, KeyEscape, 1), 0);
    EXPECT_EQ(drainQueue(), std::vector<uint32_t>{MsgQuit});
    mainWindowProcedure(nullptr, MsgKeyDown, KeyReturn, 1);
    mainWindowProcedure(nullptr, MsgKeyDown, 'M', 1);
    mainWindowProcedure(nullptr, MsgKeyUp, KeyEscape, 1);
    EXPECT_TRUE(drainQueue().empty());
}

TEST_F(WindowProcedure, DestroyPostsQuit) {
    EXPECT_EQ(mainWindowProcedure(nullptr, MsgDestroy, 0, 0), 0);
    EXPECT_EQ(drainQueue(), std::vector<uint32_t>{MsgQuit});
}

TEST_F(WindowProcedure, LowerCaseMTogglesMuteUpperCaseDoesNot) {
    MusicPlayer* player = MusicPlayer::instance();
    mainWindowProcedure(nullptr, MsgChar, 'm', 1);
    EXPECT_TRUE(player->muted);
    mainWindowProcedure(nullptr, MsgChar, 'M', 1);
    EXPECT_TRUE(player->muted);
    // A held key repeats the character: each repeat toggles again.
    mainWindowProcedure(nullptr, MsgChar, 'm', int64_t{1} << 30);
    EXPECT_FALSE(player->muted);
    // The key-down of "m" is not the character and does nothing.
    mainWindowProcedure(nullptr, MsgKeyDown, 'M', 1);
    EXPECT_FALSE(player->muted);
    EXPECT_TRUE(drainQueue().empty());
}

// A plain TEST without the fixture, so it empties the queue itself first. The quit is requested
// before the character is posted yet comes out after it, and the third peek finds nothing: one
// request yields one quit message.
TEST(MessageQueue, QuitComesAfterPostedMessagesAndOnlyOnce) {
    drainQueue();
    postQuitMessage(0);
    postMessage(nullptr, MsgChar, 'x', 0);
    QueuedMessage message;
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.message, MsgChar);
    EXPECT_EQ(message.wParam, 'x');
    ASSERT_TRUE(peekMessage(message));
    EXPECT_EQ(message.message, MsgQuit);
    EXPECT_FALSE(peekMessage(message));
}

}  // namespace
