// Starts a private Xvfb, runs build/lumenvale in it and drives it with xdotool.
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
#include "../support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kTitle = "Lumenvale - quorvell 2oo9";
constexpr int kScreenWidth = 1280;  // pixels
constexpr int kScreenHeight = 1024;

using e2e::Child;

struct Geometry {
    int width = 0;
    int height = 0;
};

class ShowUnderXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lv::e2e::haveCommand("Xvfb")) << "Xvfb is not installed";
        ASSERT_TRUE(lv::e2e::haveCommand("xdotool")) << "xdotool is not installed";
        program_ = std::string(LV_BINARY_DIR) + "/lumenvale";
        ASSERT_EQ(access(program_.c_str(), X_OK), 0) << program_;
        ASSERT_EQ(access((std::string(LV_BINARY_DIR) + "/lumenvale.salad").c_str(), R_OK), 0)
            << "lumenvale.salad is missing from the build folder";
        ASSERT_TRUE(xvfb_.start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
    }

    void TearDown() override {
        show_.kill();
        xvfb_.stop();
    }

    std::string xdotool(const std::string& args) { return xvfb_.xdotool(args); }

    // Mapped windows only: a key pressed at a window that is not on the screen yet is lost, as
    // it would be for a viewer.
    std::vector<std::string> windowsTitled() {
        std::istringstream ids(
            xdotool(std::string("search --onlyvisible --name '^") + kTitle + "$'"));
        std::vector<std::string> out;
        for (std::string id; ids >> id;) {
            out.push_back(id);
        }
        return out;
    }

    Geometry geometry(const std::string& id) {
        const std::string text = xdotool("getwindowgeometry " + id);
        Geometry g;
        const size_t at = text.find("Geometry: ");
        if (at != std::string::npos) {
            std::sscanf(text.c_str() + at, "Geometry: %dx%d", &g.width, &g.height);
        }
        return g;
    }

    // Waits for a window with the show's title other than `except`.
    std::optional<std::string> waitForWindow(const std::string& except, Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && show_.running()) {
            for (const std::string& id : windowsTitled()) {
                if (id != except) {
                    return id;
                }
            }
            std::this_thread::sleep_for(200ms);
        }
        return std::nullopt;
    }

    void startShow() { show_.start({program_}, LV_BINARY_DIR, xvfb_.display()); }

    std::string program_;
    lv::e2e::Xvfb xvfb_;
    Child show_;
};

TEST_F(ShowUnderXvfb, ReturnAcceptsTheDialogAndEscapeEndsTheShow) {
    startShow();
    const auto dialog = waitForWindow("", 60s);
    ASSERT_TRUE(dialog.has_value()) << "no setup dialog appeared";
    const Geometry dialogSize = geometry(*dialog);
    EXPECT_GT(dialogSize.width, 0);
    EXPECT_LT(dialogSize.width, kScreenWidth);

    // OK is the default button: the desktop's own mode, full screen, music on.
    xdotool("key Return");
    const auto window = waitForWindow(*dialog, 120s);
    ASSERT_TRUE(window.has_value()) << "no main window appeared";
    const Geometry size = geometry(*window);
    EXPECT_EQ(size.width, kScreenWidth);
    EXPECT_EQ(size.height, kScreenHeight);

    std::this_thread::sleep_for(2s);  // let the loading finish into the main loop
    xdotool("key Escape");
    const auto code = show_.waitFor(120s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after Escape";
    EXPECT_EQ(*code, 0);
}

TEST_F(ShowUnderXvfb, WindowedModeOpensAWindowOfTheChosenSize) {
    startShow();
    const auto dialog = waitForWindow("", 60s);
    ASSERT_TRUE(dialog.has_value()) << "no setup dialog appeared";
    // Tab from OK to Cancel to "Windowed", check it, then Return presses OK.
    xdotool("key Tab Tab space Return");
    const auto window = waitForWindow(*dialog, 120s);
    ASSERT_TRUE(window.has_value()) << "no main window appeared";
    // The preselected mode is the screen's own size, which with its frame does not fit on the
    // screen: the window opens smaller with the same aspect, frame and all on the screen.
    const Geometry size = geometry(*window);
    EXPECT_LT(size.width, kScreenWidth);
    EXPECT_LE(size.height, kScreenHeight - 29);  // the frame's caption and borders
    EXPECT_NEAR(static_cast<double>(size.width) / size.height,
                static_cast<double>(kScreenWidth) / kScreenHeight, 0.01);
    std::this_thread::sleep_for(2s);
    // "m" twice mutes and unmutes; the show goes on until Escape.
    xdotool("key m m");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(show_.running());
    xdotool("key Escape");
    const auto code = show_.waitFor(120s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after Escape";
    EXPECT_EQ(*code, 0);
}

TEST_F(ShowUnderXvfb, CancelEndsWithExitCodeZeroAndNoMainWindow) {
    startShow();
    const auto dialog = waitForWindow("", 60s);
    ASSERT_TRUE(dialog.has_value()) << "no setup dialog appeared";
    xdotool("key Escape");
    const auto end = Clock::now() + 60s;
    bool otherWindow = false;
    std::optional<int> code;
    while (!code && Clock::now() < end) {
        for (const std::string& id : windowsTitled()) {
            otherWindow = otherWindow || id != *dialog;
        }
        code = show_.waitFor(100ms);
    }
    ASSERT_TRUE(code.has_value()) << "the show did not end after Cancel";
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(otherWindow) << "a main window appeared after Cancel";
}

}  // namespace
