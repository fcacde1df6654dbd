// The show under a Wayland compositor: weston's headless backend with Xwayland, on a runtime
// folder of the test's own. With both a Wayland and an X display the show goes through X and
// renders; on the Wayland display alone it either runs or says in one line that it cannot and
// exits 1, and never dies of a signal. Skipped where weston cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "../support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Wayland : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"weston", "Xwayland", "xdotool", "xwd"}) {
            if (!lv::e2e::haveCommand(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        runtime_ = fs::temp_directory_path() / ("lv-wayland-e2e-" + std::to_string(::getpid()));
        fs::create_directories(runtime_);
        ::chmod(runtime_.c_str(), 0700);  // what a runtime folder must be
        socket_ = "lv-wayland-" + std::to_string(::getpid());
        const std::string log = (runtime_ / "weston.log").string();
        weston_ = fork();
        if (weston_ == 0) {
            lv::e2e::stopWithParent();
            setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            execlp("weston", "weston", "--backend=headless-backend.so",
                   ("--socket=" + socket_).c_str(), "--width=1024", "--height=768", "--idle-time=0",
                   "--xwayland", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Xwayland says which X display it serves once it listens.
        const std::string listening = "xserver listening on display ";
        const auto end = Clock::now() + 30s;
        while (Clock::now() < end && x11_.empty()) {
            const std::string text = readText(log);
            const size_t at = text.find(listening);
            if (at != std::string::npos) {
                const size_t from = at + listening.size();
                const size_t to = text.find_first_not_of(":0123456789", from);
                x11_ = text.substr(from, to - from);
            } else {
                std::this_thread::sleep_for(100ms);
            }
        }
        if (x11_.empty())
            GTEST_SKIP() << "weston with Xwayland did not start:\n" << readText(log);
    }
    void TearDown() override {
        show_.kill();
        if (weston_ > 0) {
            kill(weston_, SIGTERM);
            waitpid(weston_, nullptr, 0);
        }
        if (!runtime_.empty())
            fs::remove_all(runtime_);
    }

    // The environment the show sees: the compositor's runtime folder and Wayland display, and
    // Xwayland's X display or none.
    std::string environment(bool withX) const {
        return "XDG_RUNTIME_DIR='" + runtime_.string() + "' WAYLAND_DISPLAY='" + socket_ + "' " +
               (withX ? "DISPLAY='" + x11_ + "'" : "DISPLAY=") + " SDL_VIDEODRIVER=";
    }

    fs::path runtime_;
    std::string socket_;
    std::string x11_;
    pid_t weston_ = -1;
    e2e::Child show_;
};

// The leak scan at exit of a process with Xwayland's GL driver loaded crashes its tracer in the
// driver's thread-local storage every time, as in the GPU tests (cmake/lumenvale.cmake): the
// show's scan skips it here too.
void skipThreadLocalsInLeakScan() {
    const char* options = std::getenv("LSAN_OPTIONS");
    const std::string now = options != nullptr ? options : "";
    setenv("LSAN_OPTIONS", (now.empty() ? "use_tls=0" : now + ":use_tls=0").c_str(), 1);
}

TEST_F(Wayland, WithXwaylandTheShowRendersThroughX) {
    skipThreadLocalsInLeakScan();
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket_.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    show_.start({std::string(LV_BINARY_DIR) + "/lumenvale", "--windowed", "--mode", "320x180",
                 "--no-music", "--start", "60"},
                LV_BINARY_DIR, x11_);
    const std::string xdotool = "DISPLAY=" + x11_ + " xdotool ";
    std::string window;
    double lit = 0.0;
    const auto end = Clock::now() + 90s;
    while (Clock::now() < end && show_.running() && lit < 0.05) {
        std::istringstream ids(lv::e2e::run(xdotool + "search --name '^Lumenvale' 2>/dev/null"));
        if (ids >> window) {
            const lv::e2e::Screenshot shot = lv::e2e::takeScreenshot(x11_, window);
            int bright = 0;
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) bright += shot.peak(x, y) > 24 ? 1 : 0;
            if (shot.width > 0)
                lit = static_cast<double>(bright) / (shot.width * shot.height);
        }
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GE(lit, 0.05) << "no rendered picture in the show's window on Xwayland";
    lv::e2e::run(xdotool + "key --window " + window + " Escape");
    const std::optional<int> code = show_.waitFor(60s);
    ASSERT_TRUE(code.has_value()) << "the show did not end";
    EXPECT_EQ(*code, 0);
}

TEST_F(Wayland, OnWaylandAloneTheShowRunsOrSaysWhyWithoutCrashing) {
    skipThreadLocalsInLeakScan();
    const fs::path out = runtime_ / "show.err";
    const std::string command = "cd '" LV_BINARY_DIR "' && " + environment(false) +
                                " timeout 120 ./lumenvale --windowed --mode 320x180 --no-music "
                                "--start 65:32 2> '" +
                                out.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    const std::string err = readText(out);
    // 0: it ran natively to the song's end. 1: it could not start the video, and said why.
    // A crash shows as 128 + its signal through the shell, or as a sanitizer's report.
    EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << err;
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
    if (code == 1) {
        EXPECT_NE(err.find("video: "), std::string::npos) << err;
        size_t lines = 0;
        for (char c : err) lines += c == '\n' ? 1 : 0;
        // The reason, the show's own box for a device that cannot be made and, under it, the
        // device's reason.
        EXPECT_LE(lines, 3u) << err;
    }
}

}  // namespace
