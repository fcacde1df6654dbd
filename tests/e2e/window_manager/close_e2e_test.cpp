// The show under a real window manager: openbox on a private Xvfb, the window closed the way a
// viewer closes it (the manager's close request, WM_DELETE_WINDOW), while loading and while
// playing. And full screen where no window manager places the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/child.h"
#include "../support/window_manager.h"
#include "../support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kTitle = "Lumenvale - quorvell 2oo9";
constexpr int kScreenWidth = 1024;  // pixels
constexpr int kScreenHeight = 768;

using e2e::Child;

struct Placement {
    int x = -1, y = -1, width = 0, height = 0;  // pixels, on the root window
};

class ShowWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "openbox", "wmctrl"}) {
            ASSERT_TRUE(lv::e2e::haveCommand(tool)) << tool << " is not installed";
        }
        program_ = std::string(LV_BINARY_DIR) + "/lumenvale";
        ASSERT_EQ(access(program_.c_str(), X_OK), 0) << program_;
        ASSERT_TRUE(xvfb_.start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    }
    void TearDown() override {
        show_.kill();
        manager_.kill();
        xvfb_.stop();
    }

    // Openbox on the test's display; returns once it answers as the window manager.
    void startWindowManager() {
        if (!e2e::startOpenbox(manager_, xvfb_.display(), 20s))
            FAIL() << "openbox did not come up";
    }

    std::string x11(const std::string& command) {
        return lv::e2e::run("DISPLAY=" + xvfb_.display() + " " + command);
    }

    // Starts the show and takes the setup dialog with `keys`; returns the main window's id once
    // it is on the screen (the loading screen is then on it).
    std::string startShow(const std::string& keys) {
        show_.start({program_}, LV_BINARY_DIR, xvfb_.display());
        const std::optional<std::string> dialog = waitForWindow("", 60s);
        if (!dialog) {
            ADD_FAILURE() << "no setup dialog appeared";
            return {};
        }
        xvfb_.xdotool("key --delay 50 " + keys);
        const std::optional<std::string> window = waitForWindow(*dialog, 60s);
        if (!window) {
            ADD_FAILURE() << "no main window appeared";
            return {};
        }
        return *window;
    }

    std::optional<std::string> waitForWindow(const std::string& except, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && show_.running()) {
            std::istringstream ids(
                xvfb_.xdotool(std::string("search --onlyvisible --name '^") + kTitle + "$'"));
            for (std::string id; ids >> id;) {
                if (id != except) {
                    return id;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }

    Placement placement(const std::string& id) {
        std::istringstream text(x11("xwininfo -id " + id));
        Placement p;
        for (std::string line; std::getline(text, line);) {
            std::sscanf(line.c_str(), " Absolute upper-left X: %d", &p.x);
            std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &p.y);
            std::sscanf(line.c_str(), " Width: %d", &p.width);
            std::sscanf(line.c_str(), " Height: %d", &p.height);
        }
        return p;
    }

    // The window manager's close request, as the close box or its close key sends it.
    void closeThroughTheManager(const std::string& id) { x11("wmctrl -i -c " + id); }

    std::string program_;
    lv::e2e::Xvfb xvfb_;
    Child manager_;
    Child show_;
};

// Full screen with music, closed while the loading screen is up: the close request waits in
// the queue through the loading and ends the show as its main loop begins.
TEST_F(ShowWindow, ClosedWhileLoadingFullScreenEndsWithZero) {
    startWindowManager();
    const std::string window = startShow("Return");
    ASSERT_FALSE(window.empty());
    closeThroughTheManager(window);
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after the close request";
    EXPECT_EQ(*code, 0);
}

// Windowed, muted with "m", closed while the show plays.
TEST_F(ShowWindow, ClosedWhilePlayingWindowedAndMutedEndsWithZero) {
    startWindowManager();
    // Tab from OK to Cancel to "Windowed", check it, then Return presses OK.
    const std::string window = startShow("Tab Tab space Return");
    ASSERT_FALSE(window.empty());
    // Past the loading (about 2 s in the asan build on a busy machine), into the main loop. Nothing
    // the show does can be seen from outside to tell the two apart, so the wait is generous.
    std::this_thread::sleep_for(5s);
    xvfb_.xdotool("key --window " + window + " m");
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(show_.running()) << "the show ended before it was closed";
    closeThroughTheManager(window);
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after the close request";
    EXPECT_EQ(*code, 0);
}

// No window manager moves or resizes a full-screen window here: the show itself must put it on
// the whole screen, not where a framed window's client area would sit.
TEST_F(ShowWindow, FullScreenWithoutAWindowManagerCoversTheScreen) {
    const std::string window = startShow("Return");
    ASSERT_FALSE(window.empty());
    const Placement p = placement(window);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.width, kScreenWidth);
    EXPECT_EQ(p.height, kScreenHeight);
    xvfb_.xdotool("key Escape");
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after Escape";
    EXPECT_EQ(*code, 0);
}

}  // namespace
