/*
 * Drives the windowing layer in platform/os/window.h against a private Xvfb server, checking
 * windows, keyboard input, closing, display modes and the cursor count. The fixture starts the
 * server, points the environment at it, and only then starts video and registers a window class
 * whose procedure logs what it gets. Key input comes from xdotool through the X server, while the
 * close request is posted straight to the queue. Tests pump the queue for a fixed time, then
 * compare the messages taken from it with the shared log of what reached the procedure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../support/xvfb.h"
#include "platform/os/window.h"

namespace {

using namespace lv::os;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1024;  // pixels
constexpr int kScreenHeight = 768;

std::vector<QueuedMessage> received;  // what the test window's procedure saw

// Logs the message before acting on it, so the log keeps arrival order even when default handling
// leads to a nested call: MsgClose is logged ahead of the MsgDestroy it causes.
intptr_t recordingProcedure(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    received.push_back({window, message, wParam, lParam});
    if (message == MsgDestroy) {
        postQuitMessage(0);
    }
    return defaultWindowProc(window, message, wParam, lParam);
}

// Each test runs in a process of its own (CTest), with an X server of its own.
class OsWindow : public ::testing::Test {
protected:
    // A failed ASSERT here returns at once; GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        ASSERT_TRUE(lv::e2e::haveCommand("Xvfb")) << "Xvfb is not installed";
        ASSERT_TRUE(lv::e2e::haveCommand("xdotool")) << "xdotool is not installed";
        ASSERT_TRUE(xvfb_.start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
        // Both variables must be settled before initVideo(), so that video opens on the private
        // server and not on the desktop session of whoever runs the test.
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(initVideo());
        received.clear();
        registerClass({"os-e2e", &recordingProcedure});
    }
    void TearDown() override {
        quit();
        unregisterClass("os-e2e");
    }

    Window* openWindow(int width, int height) {
        const uint32_t style = StyleCaption | StyleSysMenu;
        // createWindow takes the outer size, so the wanted client area is first grown by the
        // caption and borders that the style implies.
        const Rect outer = adjustWindowRect(Rect{0, 0, width, height}, style);
        Window* window =
            createWindow("os-e2e", "os e2e window", style, 10, 20, outer.width(), outer.height());
        if (window != nullptr) {
            showWindow(window);
            updateWindow(window);
        }
        return window;
    }

    // Dispatches messages for `duration`; returns those taken.
    std::vector<QueuedMessage> pump(std::chrono::milliseconds duration) {
        std::vector<QueuedMessage> taken;
        // Runs for the whole duration even when the queue is empty, and a MsgQuit does not end it
        // early: it is collected like the rest.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            QueuedMessage message;
            if (peekMessage(message)) {
                translateMessage(message);
                dispatchMessage(message);
                taken.push_back(message);
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return taken;
    }

    static std::vector<uint64_t> characters(const std::vector<QueuedMessage>& messages) {
        std::vector<uint64_t> out;
        for (const QueuedMessage& m : messages) {
            if (m.message == MsgChar) {
                out.push_back(m.wParam);
            }
        }
        return out;
    }

    lv::e2e::Xvfb xvfb_;
};

TEST_F(OsWindow, WindowHasTheClientSizeAndTitle) {
    Window* window = openWindow(320, 200);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(isWindow(window));
    EXPECT_EQ(clientRect(window).width(), 320);
    EXPECT_EQ(clientRect(window).height(), 200);
    EXPECT_EQ(windowTitle(window), "os e2e window");
    EXPECT_NE(nativeWindowHandle(window), nullptr);
    // Gives the window time to appear on the server before xdotool, a separate client, searches
    // for it by its exact title.
    pump(300ms);
    const std::string id = xvfb_.xdotool("search --name '^os e2e window$'");
    ASSERT_FALSE(id.empty());
    const std::string geometry = xvfb_.xdotool("getwindowgeometry " + id);
    EXPECT_NE(geometry.find("Geometry: 320x200"), std::string::npos) << geometry;
}

TEST_F(OsWindow, KeysArriveAsKeyDownAndTypedCharacters) {
    Window* window = openWindow(200, 100);
    ASSERT_NE(window, nullptr);
    pump(300ms);
    xvfb_.xdotool("key --delay 40 m shift+m Escape");
    const std::vector<QueuedMessage> taken = pump(1500ms);
    // Lower and upper case are different characters of the same key.
    EXPECT_EQ(characters(taken), (std::vector<uint64_t>{'m', 'M'}));
    // Key-down messages carry the key, not the character: "m" and "shift+m" both arrive as 'M',
    // hence two. The shift press itself matches neither counter.
    int mDown = 0;
    int escapeDown = 0;
    for (const QueuedMessage& m : taken) {
        EXPECT_EQ(m.window, window);
        if (m.message == MsgKeyDown && m.wParam == 'M') {
            ++mDown;
        }
        if (m.message == MsgKeyDown && m.wParam == KeyEscape) {
            ++escapeDown;
        }
    }
    EXPECT_EQ(mDown, 2);
    EXPECT_EQ(escapeDown, 1);
    // Dispatch delivered each of them to the class's procedure.
    EXPECT_GE(received.size(), taken.size());
}

TEST_F(OsWindow, AHeldKeyRepeatsItsCharacter) {
    Window* window = openWindow(200, 100);
    ASSERT_NE(window, nullptr);
    pump(300ms);
    xvfb_.xdotool("keydown m");
    std::vector<QueuedMessage> taken = pump(1500ms);
    xvfb_.xdotool("keyup m");
    const std::vector<QueuedMessage> rest = pump(300ms);
    // The release is pumped separately and appended, so the checks cover the whole press in order.
    taken.insert(taken.end(), rest.begin(), rest.end());
    const std::vector<uint64_t> chars = characters(taken);
    EXPECT_GT(chars.size(), 2u) << "no repeated characters";
    for (uint64_t c : chars) {
        EXPECT_EQ(c, 'm');
    }
    bool sawRepeatFlag = false;
    for (const QueuedMessage& m : taken) {
        // Bit 30 of lParam is set when the key was already down, which marks a repeat; the shift
        // binds tighter than the mask.
        sawRepeatFlag = sawRepeatFlag || (m.message == MsgKeyDown && (m.lParam >> 30 & 1) != 0);
    }
    EXPECT_TRUE(sawRepeatFlag);
}

TEST_F(OsWindow, CloseDestroysTheWindowAndDeliversDestroy) {
    Window* window = openWindow(200, 100);
    ASSERT_NE(window, nullptr);
    pump(200ms);
    // Start-up messages were drained by the pump above; clearing the log now makes MsgClose its
    // first entry.
    received.clear();
    postMessage(window, MsgClose, 0, 0);
    const std::vector<QueuedMessage> taken = pump(300ms);
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, MsgClose);
    EXPECT_EQ(received[1].message, MsgDestroy);
    EXPECT_FALSE(isWindow(window));
    // The procedure's quit on destroy reaches the queue.
    bool quitTaken = false;
    for (const QueuedMessage& m : taken) {
        quitTaken = quitTaken || m.message == MsgQuit;
    }
    EXPECT_TRUE(quitTaken);
}

TEST_F(OsWindow, DisplayModesOfADepth24ScreenAre32Bit) {
    DisplayMode mode;
    ASSERT_TRUE(enumDisplayMode(0, mode));
    EXPECT_EQ(mode.bitsPerPixel, 32);
    bool screenSizeListed = false;
    // The index runs from 0 until enumDisplayMode() returns false, which ends the list.
    for (int i = 0; enumDisplayMode(i, mode); ++i) {
        screenSizeListed =
            screenSizeListed || (mode.width == kScreenWidth && mode.height == kScreenHeight);
    }
    EXPECT_TRUE(screenSizeListed);
    EXPECT_EQ(desktopSize().width, kScreenWidth);
    EXPECT_EQ(desktopSize().height, kScreenHeight);
}

TEST_F(OsWindow, CursorCountFollowsShowAndHide) {
    // The call returns the count after the change: from 0, hiding gives -1 and showing again gives
    // 0.
    EXPECT_EQ(showCursor(false), -1);
    EXPECT_EQ(showCursor(true), 0);
}

}  // namespace
