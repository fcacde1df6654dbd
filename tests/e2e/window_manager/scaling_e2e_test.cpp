// The show's window under openbox on a private Xvfb, paused so the picture holds still: resized
// by the viewer, full screen at the window manager's request, and switched with F11, it shows
// the whole picture scaled to the window with black bars only where the aspect needs them.
// Paused, the picture and the song position hold; F12 writes the frame on the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "../support/child.h"
#include "../support/screenshot.h"
#include "../support/window_manager.h"
#include "../support/xvfb.h"
#include "platform/image/image.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lv::e2e::Screenshot;

constexpr int kScreenWidth = 1024;  // pixels
constexpr int kScreenHeight = 768;
// The chosen mode: 16:9, so the show's own picture fills its back buffer.
constexpr int kModeWidth = 640;
constexpr int kModeHeight = 360;

struct Area {
    int x = 0, y = 0, width = 0, height = 0;  // pixels on the screen
};

// Share of the pixels of `area` whose brightest channel is above 24 (not black).
double litShare(const Screenshot& shot, const Area& area) {
    int lit = 0;
    int all = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
                continue;
            ++all;
            lit += shot.peak(x, y) > 24 ? 1 : 0;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(lit) / all;
}

class WindowScaling : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "openbox", "wmctrl", "xwd"}) {
            if (!lv::e2e::haveCommand(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        ASSERT_TRUE(xvfb_.start(kScreenWidth, kScreenHeight)) << "Xvfb did not start";
        ASSERT_TRUE(e2e::startOpenbox(manager_, xvfb_.display(), 20s)) << "openbox did not come up";
        // A home of the test's own, whose pictures folder F12 writes into.
        home_ = fs::temp_directory_path() / ("lv-wm-e2e-" + std::to_string(::getpid()));
        fs::create_directories(home_ / ".config");
        fs::create_directories(home_ / "Pictures");
        std::ofstream(home_ / ".config" / "user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
    }
    void TearDown() override {
        show_.kill();
        manager_.kill();
        xvfb_.stop();
        if (!home_.empty())
            fs::remove_all(home_);
    }

    std::string x11(const std::string& command) {
        return lv::e2e::run("DISPLAY=" + xvfb_.display() + " " + command);
    }

    // Starts the show windowed in the song's green-lit order 20, and returns its window once
    // the show plays (its picture is no longer black).
    std::string startShow() {
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        const std::string mode = std::to_string(kModeWidth) + "x" + std::to_string(kModeHeight);
        show_.start({std::string(LV_BINARY_DIR) + "/lumenvale", "--windowed", "--mode", mode,
                     "--no-music", "--start", "20"},
                    LV_BINARY_DIR, xvfb_.display());
        const auto end = Clock::now() + 90s;
        while (Clock::now() < end && show_.running()) {
            std::istringstream ids(xvfb_.xdotool("search --onlyvisible --name '^Lumenvale'"));
            std::string id;
            if (ids >> id && litShare(lv::e2e::takeScreenshot(xvfb_.display()), client(id)) > 0.5)
                return id;
            std::this_thread::sleep_for(200ms);
        }
        ADD_FAILURE() << "the show did not come to play";
        return {};
    }

    // The window's client area on the screen.
    Area client(const std::string& id) {
        std::istringstream text(x11("xwininfo -id " + id));
        Area a;
        for (std::string line; std::getline(text, line);) {
            std::sscanf(line.c_str(), " Absolute upper-left X: %d", &a.x);
            std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &a.y);
            std::sscanf(line.c_str(), " Width: %d", &a.width);
            std::sscanf(line.c_str(), " Height: %d", &a.height);
        }
        return a;
    }

    // Waits until the window's client area is width x height, and a frame or two more.
    Area waitForSize(const std::string& id, int width, int height) {
        const auto end = Clock::now() + 20s;
        Area a = client(id);
        while ((a.width != width || a.height != height) && Clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            a = client(id);
        }
        std::this_thread::sleep_for(1500ms);
        return a;
    }

    void key(const std::string& id, const std::string& keys) {
        xvfb_.xdotool("key --window " + id + " " + keys);
        std::this_thread::sleep_for(500ms);
    }

    // The picture of the 16:9 mode fills the client's width, with bars above and below.
    void expectLetterboxed(const std::string& what, const Area& window) {
        SCOPED_TRACE(what);
        const Screenshot shot = lv::e2e::takeScreenshot(xvfb_.display());
        ASSERT_GT(shot.width, 0) << "no screenshot";
        const int pictureHeight = window.width * kModeHeight / kModeWidth;
        const int bar = (window.height - pictureHeight) / 2;
        ASSERT_GT(bar, 8);
        // 2 px of slack at each edge of the picture for the scaler's rounding and filtering.
        const Area top{window.x, window.y, window.width, bar - 2};
        const Area bottom{window.x, window.y + bar + pictureHeight + 2, window.width, bar - 2};
        const Area picture{window.x, window.y + bar + 2, window.width, pictureHeight - 4};
        // Its first and last rows and columns: the picture reaches the bars and both sides.
        const Area firstRows{window.x, window.y + bar + 2, window.width, 6};
        const Area lastRows{window.x, window.y + bar + pictureHeight - 8, window.width, 6};
        const Area leftColumns{window.x, window.y + bar + 2, 6, pictureHeight - 4};
        const Area rightColumns{window.x + window.width - 6, window.y + bar + 2, 6,
                                pictureHeight - 4};
        EXPECT_LT(litShare(shot, top), 0.01);
        EXPECT_LT(litShare(shot, bottom), 0.01);
        EXPECT_GT(litShare(shot, picture), 0.9);
        EXPECT_GT(litShare(shot, firstRows), 0.5);
        EXPECT_GT(litShare(shot, lastRows), 0.5);
        EXPECT_GT(litShare(shot, leftColumns), 0.5);
        EXPECT_GT(litShare(shot, rightColumns), 0.5);
    }

    lv::e2e::Xvfb xvfb_;
    e2e::Child manager_;
    e2e::Child show_;
    fs::path home_;
};

TEST_F(WindowScaling, ResizeFullScreenRequestAndF11ScaleThePicture) {
    const std::string id = startShow();
    ASSERT_FALSE(id.empty());
    key(id, "space");  // paused: the picture holds for the screenshots

    xvfb_.xdotool("windowsize " + id + " 800 600");
    expectLetterboxed("resized to 800 x 600", waitForSize(id, 800, 600));

    x11("wmctrl -i -r " + id + " -b add,fullscreen");
    const Area full = waitForSize(id, kScreenWidth, kScreenHeight);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    expectLetterboxed("full screen at the window manager's request", full);
    x11("wmctrl -i -r " + id + " -b remove,fullscreen");
    waitForSize(id, 800, 600);

    // F11 to full screen and back; Alt+Enter the same.
    key(id, "F11");
    expectLetterboxed("full screen after F11", waitForSize(id, kScreenWidth, kScreenHeight));
    key(id, "F11");
    EXPECT_EQ(waitForSize(id, 800, 600).width, 800);
    key(id, "alt+Return");
    EXPECT_EQ(waitForSize(id, kScreenWidth, kScreenHeight).width, kScreenWidth);
    key(id, "alt+Return");
    EXPECT_EQ(waitForSize(id, 800, 600).width, 800);

    key(id, "Escape");
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value()) << "the show did not end after Escape";
    EXPECT_EQ(*code, 0);
}

// At the mode's own size the window shows the back buffer pixel for pixel, so the PNG that F12
// writes must equal the window's client area; paused, two screenshots a second apart agree.
TEST_F(WindowScaling, PausedPictureHoldsAndF12WritesIt) {
    const std::string id = startShow();
    ASSERT_FALSE(id.empty());
    key(id, "space");
    std::this_thread::sleep_for(1s);
    const Area window = client(id);
    ASSERT_EQ(window.width, kModeWidth);
    ASSERT_EQ(window.height, kModeHeight);
    const Screenshot first = lv::e2e::takeScreenshot(xvfb_.display());
    std::this_thread::sleep_for(1s);
    const Screenshot second = lv::e2e::takeScreenshot(xvfb_.display());
    int differing = 0;
    for (int y = window.y; y < window.y + window.height; ++y) {
        for (int x = window.x; x < window.x + window.width; ++x) {
            differing += std::equal(first.at(x, y), first.at(x, y) + 3, second.at(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0) << "the paused picture moved";

    key(id, "F12");
    const auto end = Clock::now() + 20s;
    fs::path saved;
    while (saved.empty() && Clock::now() < end) {
        for (const auto& entry : fs::directory_iterator(home_ / "Pictures")) saved = entry.path();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(saved.empty()) << "F12 wrote no picture into the pictures folder";
    EXPECT_EQ(saved.extension(), ".png");
    EXPECT_EQ(saved.filename().string().rfind("lumenvale-20-", 0), 0u) << saved;
    std::this_thread::sleep_for(500ms);  // the file is complete once the show said so
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    lv::image::RgbImage png;
    std::string error;
    ASSERT_TRUE(lv::image::decodeRgb(bytes.data(), bytes.size(), &png, &error)) << error;
    ASSERT_EQ(png.width, kModeWidth);
    ASSERT_EQ(png.height, kModeHeight);
    int off = 0;
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const uint8_t* a = &png.pixels[(static_cast<size_t>(y) * png.width + x) * 3];
            const uint8_t* b = first.at(window.x + x, window.y + y);
            for (int c = 0; c < 3; ++c) off += std::abs(a[c] - b[c]) > 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(off, 0) << "the saved frame differs from the one on the screen";

    key(id, "Escape");
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

// The setup dialog's chosen mode under the mouse that chose it: white on the selection's blue,
// not white on the pale blue the mouse-over colour would give it.
TEST_F(WindowScaling, TheChosenModeStaysReadableUnderTheMouse) {
    show_.start({std::string(LV_BINARY_DIR) + "/lumenvale"}, LV_BINARY_DIR, xvfb_.display());
    std::string id;
    const auto end = Clock::now() + 60s;
    while (id.empty() && Clock::now() < end && show_.running()) {
        std::istringstream ids(xvfb_.xdotool("search --onlyvisible --name '^Lumenvale'"));
        ids >> id;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_FALSE(id.empty()) << "no setup dialog appeared";
    std::this_thread::sleep_for(1s);
    // The list's first row (the preselected mode) is clicked, and the mouse stays on it.
    xvfb_.xdotool("mousemove --window " + id + " 60 20 click 1");
    std::this_thread::sleep_for(300ms);
    xvfb_.xdotool("mousemove --window " + id + " 61 21");
    std::this_thread::sleep_for(1s);
    const Area dialog = client(id);
    const Screenshot shot = lv::e2e::takeScreenshot(xvfb_.display());
    ASSERT_GT(shot.width, 0);
    int blue = 0;
    int white = 0;
    int pale = 0;
    for (int y = dialog.y + 14; y < dialog.y + 27; ++y) {
        for (int x = dialog.x + 8; x < dialog.x + 150; ++x) {
            const uint8_t* p = shot.at(x, y);
            blue += p[0] < 60 && p[2] > 150 ? 1 : 0;
            white += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
            pale += p[0] > 180 && p[0] < 230 && p[2] > 230 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 600) << "the chosen row is not on the selection's blue";
    EXPECT_GT(white, 30) << "no white text on the chosen row";
    EXPECT_LT(pale, 50) << "the chosen row turned pale under the mouse";
    xvfb_.xdotool("key --window " + id + " Escape");
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

}  // namespace
