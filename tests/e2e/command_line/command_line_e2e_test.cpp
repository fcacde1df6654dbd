// The show started by its command line, from a working directory that holds no pack.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/child.h"
#include "../support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
    double seconds = 0.0;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Runs the show with `args` in a fresh empty folder, with `display` (empty: none).
Ran runShow(const std::string& args, const std::string& display) {
    const fs::path dir =
        fs::temp_directory_path() / ("lv-cli-e2e-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    std::vector<std::string> argv = {LV_BINARY_DIR "/lumenvale"};
    std::istringstream words(args);
    for (std::string word; words >> word;) argv.push_back(word);
    e2e::ChildSetup setup;
    setup.out = (dir / "out.txt").string();
    setup.err = (dir / "err.txt").string();
    setup.env = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}};
    const auto start = Clock::now();
    e2e::Child show;
    show.start(argv, dir.string(), display, setup);
    const std::optional<int> code = show.waitFor(std::chrono::seconds(300));
    show.kill();
    Ran ran;
    ran.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ran.code = code.value_or(-1);
    ran.out = readText(dir / "out.txt");
    ran.err = readText(dir / "err.txt");
    fs::remove_all(dir);
    return ran;
}

TEST(ShowCommandLine, RefusalsAreOneLineAndExitTwo) {
    for (const char* args : {"--bogus", "--mode 1280", "--start 70", "--windowed --fullscreen",
                             "--pack /no/such.salad", "stray"}) {
        SCOPED_TRACE(args);
        const Ran ran = runShow(args, "");
        EXPECT_EQ(ran.code, 2);
        EXPECT_EQ(lineCount(ran.err), 1) << ran.err;
        EXPECT_EQ(ran.err.rfind("lumenvale: ", 0), 0u) << ran.err;
        EXPECT_EQ(ran.out, "");
    }
}

TEST(ShowCommandLine, HelpAndVersionPrintAndExitZero) {
    const Ran help = runShow("--help", "");
    EXPECT_EQ(help.code, 0);
    for (const char* option :
         {"--mode WxH", "--windowed", "--fullscreen", "--no-music", "--start ORDER[:ROW]",
          "--pack FILE", "--loop", "--display N", "--version", "Exit codes", "Escape", "Space",
          "Left, Right", "Home", "F1, Tab", "F11, Alt+Enter", "F12"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Ran version = runShow("--version", "");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("lumenvale ", 0), 0u) << version.out;
}

// A start row the order's pattern does not have is a bad command line like any other: refused
// in one line with 2, before the setup dialog or the window, with or without a display. While
// it runs, nothing of the show's may appear on the display.
TEST(ShowCommandLine, AStartRowTheOrderLacksIsRefusedBeforeAnyWindow) {
    if (!lv::e2e::haveCommand("Xvfb") || !lv::e2e::haveCommand("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    lv::e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.start(1280, 720));
    for (const char* args : {"--start 40:200", "--windowed --start 40:200", "--start=0:300"}) {
        for (const bool display : {false, true}) {
            SCOPED_TRACE(std::string(args) + (display ? " with a display" : " without one"));
            std::atomic<bool> done{false};
            std::atomic<int> windowsSeen{0};
            std::thread watch([&] {
                while (!done) {
                    if (!xvfb.xdotool("search --onlyvisible --name 'Lumenvale|quorvell'").empty())
                        ++windowsSeen;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            const Ran ran = runShow(args, display ? xvfb.display() : "");
            done = true;
            watch.join();
            EXPECT_EQ(ran.code, 2);
            EXPECT_EQ(lineCount(ran.err), 1) << ran.err;
            EXPECT_NE(ran.err.find("which has rows 0 to"), std::string::npos) << ran.err;
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(windowsSeen.load(), 0);
        }
    }
}

// A monitor the display does not have: refused before any window.
TEST(ShowCommandLine, AMonitorTheDisplayLacksIsRefused) {
    if (!lv::e2e::haveCommand("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    lv::e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.start(640, 480));
    const Ran ran = runShow("--windowed --display 5", xvfb.display());
    EXPECT_EQ(ran.code, 2);
    EXPECT_EQ(lineCount(ran.err), 1) << ran.err;
    EXPECT_NE(ran.err.find("the monitors are 0 to 0"), std::string::npos) << ran.err;
}

// Without a display the reason is said once, and the libraries' own lines stay away.
TEST(ShowCommandLine, NoDisplayIsSaidOnceWithoutTheLibrariesNoise) {
    const Ran ran = runShow("--windowed --mode 320x180", "");
    EXPECT_EQ(ran.code, 1);
    size_t videoLines = 0;
    for (size_t at = ran.err.find("video: "); at != std::string::npos;
         at = ran.err.find("video: ", at + 1))
        ++videoLines;
    EXPECT_EQ(videoLines, 1u) << ran.err;
    EXPECT_EQ(ran.err.find("XDG_RUNTIME_DIR"), std::string::npos) << ran.err;
    // The display's reason, the show's own box text and, under it, the device's reason.
    EXPECT_LE(lineCount(ran.err), 3) << ran.err;
}

// Order 65 is the song's last: started there, the show skips the dialog, finds the pack beside
// the program, plays the track's last seconds and ends with it, minutes before a show from the
// start would. No sound card is at most the sound layer's one line.
TEST(ShowCommandLine, ALateStartSkipsTheDialogAndEndsWithTheTrack) {
    if (!lv::e2e::haveCommand("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    lv::e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.start(1280, 720));
    for (const char* args : {"--windowed --mode 320x180 --start 65",
                             "--windowed --mode=320x180 --no-music --start=65:32"}) {
        SCOPED_TRACE(args);
        const Ran ran = runShow(args, xvfb.display());
        EXPECT_EQ(ran.code, 0) << ran.err;
        EXPECT_LE(lineCount(ran.err), 1) << ran.err;
        EXPECT_EQ(ran.out, "");
        // From the start the music alone lasts over four minutes.
        EXPECT_LT(ran.seconds, 150.0);
    }
}

}  // namespace
