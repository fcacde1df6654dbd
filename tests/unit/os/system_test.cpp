#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/dialog.h"
#include "platform/os/system.h"
#include "platform/os/window.h"

namespace {

uint32_t fixedTime() {
    return 0xFFFFFFF0u;
}

TEST(Timer, SourceCanBeReplacedAndRestored) {
    lv::os::setTimeSource(&fixedTime);
    EXPECT_EQ(lv::os::timeGetTime(), 0xFFFFFFF0u);
    lv::os::setTimeSource(nullptr);
    const uint32_t before = lv::os::timeGetTime();
    lv::os::sleep(20);
    const uint32_t elapsed = lv::os::timeGetTime() - before;  // unsigned: safe across a wrap
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 5000u);
}

// Without a display a message box must neither block nor stay silent.
TEST(MessageBox, WithoutADisplayWritesCaptionAndTextToStandardErrorAndReturns) {
    const char* x11 = std::getenv("DISPLAY");
    const std::string savedDisplay = x11 != nullptr ? x11 : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const int result = lv::os::messageBox("directx init failed!", "OOPS", lv::os::MessageBoxOk);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    if (!savedDisplay.empty()) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
    EXPECT_EQ(result, 1);
    EXPECT_NE(err.find("OOPS: directx init failed!\n"), std::string::npos) << err;
    EXPECT_LT(took, std::chrono::seconds(5));
}

// The details go to standard error under the text, unwrapped, and never into the box.
TEST(MessageBox, DetailsFollowTheTextOnStandardError) {
    const char* x11 = std::getenv("DISPLAY");
    const std::string savedDisplay = x11 != nullptr ? x11 : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    lv::os::messageBox("oops!", "OOPS", lv::os::MessageBoxOk, "effect \"a.fx\": a.fx:3: no");
    lv::os::messageBox("oops!", "OOPS", lv::os::MessageBoxOk, "one\ntwo\n");
    const std::string err = testing::internal::GetCapturedStderr();
    if (!savedDisplay.empty()) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
    EXPECT_EQ(err, "OOPS: oops!\neffect \"a.fx\": a.fx:3: no\nOOPS: oops!\none\ntwo\n");
}

// The box's lines are broken to fit the screen: at a space where there is one, after a path's
// separator where there is not, and hard at the limit as a last resort.
TEST(MessageBox, LongLinesWrapWithinTheColumns) {
    struct Case {
        const char* text;
        size_t columns;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short enough", 20, "short enough"},
        {"exactly ten", 11, "exactly ten"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two three four", 7, "one two\nthree\nfour"},
        // The break lands on the space at the limit itself.
        {"abcde fghij", 5, "abcde\nfghij"},
        // Existing line breaks stay, each line wrapped on its own.
        {"aaa bbb\nccc ddd eee", 7, "aaa bbb\nccc ddd\neee"},
        {"line\n\nafter a gap", 8, "line\n\nafter a\ngap"},
        // A path with no space: after its last separator that fits.
        {"Resource file \"/home/someone/a/very/long/folder/lumenvale.salad\" not found", 24,
         "Resource file\n\"/home/someone/a/very/\nlong/folder/\nlumenvale.salad\" not\nfound"},
        {"C:\\art\\maps\\wall.png", 10, "C:\\art\\\nmaps\\\nwall.png"},
        {"a,b,c,d,e,f", 4, "a,b,\nc,d,\ne,f"},
        // Nothing to break at: cut at the limit.
        {"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
        // A leading space is no place to break.
        {" abcdefgh", 4, " abc\ndefg\nh"},
        {"", 10, ""},
        {"no limit at all, however long the line", 0, "no limit at all, however long the line"},
    };
    for (const Case& c : cases) {
        const std::string wrapped = lv::os::wrapMessageText(c.text, c.columns);
        EXPECT_EQ(wrapped, c.wrapped) << "\"" << c.text << "\" in " << c.columns;
        if (c.columns == 0)
            continue;
        size_t from = 0;
        while (from <= wrapped.size()) {
            const size_t end = std::min(wrapped.find('\n', from), wrapped.size());
            EXPECT_LE(end - from, c.columns) << "a line of \"" << wrapped << "\"";
            from = end + 1;
        }
    }
}

TEST(UsableCores, CountsTheCoresTheAffinityMaskAllowsNotTheMachines) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    EXPECT_EQ(lv::os::usableCores(), static_cast<unsigned>(CPU_COUNT(&original)));
    // Narrowed to one allowed core, then to two where there are two: what taskset does.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original))
            allowed.push_back(cpu);
    }
    for (size_t n = 1; n <= allowed.size(); ++n) {
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(lv::os::usableCores(), n);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
}

TEST(CurrentDirectory, IsTheWorkingDirectoryWithoutATrailingSeparator) {
    const std::filesystem::path saved = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::canonical(std::filesystem::temp_directory_path());
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(lv::os::currentDirectory(), dir.string());
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(lv::os::currentDirectory(), "/");
    std::filesystem::current_path(saved);
}

TEST(WindowFrame, CaptionedFrameAddsBordersAndCaption) {
    const lv::os::Rect outer = lv::os::adjustWindowRect(
        lv::os::Rect{0, 0, 800, 600}, lv::os::StyleCaption | lv::os::StyleSysMenu);
    EXPECT_EQ(outer.left, -3);
    EXPECT_EQ(outer.top, -26);
    EXPECT_EQ(outer.right, 803);
    EXPECT_EQ(outer.bottom, 603);
    const lv::os::Rect bare = lv::os::adjustWindowRect(lv::os::Rect{0, 0, 800, 600}, 0);
    EXPECT_EQ(bare.width(), 800);
    EXPECT_EQ(bare.height(), 600);
}

TEST(WindowClass, NamesAreUniqueUntilUnregistered) {
    const auto procedure = [](lv::os::Window*, uint32_t, uint64_t, int64_t) -> intptr_t {
        return 0;
    };
    EXPECT_TRUE(lv::os::registerClass({"os-test-class", procedure}));
    EXPECT_FALSE(lv::os::registerClass({"os-test-class", procedure}));
    EXPECT_FALSE(lv::os::registerClass({"no-procedure", nullptr}));
    EXPECT_TRUE(lv::os::unregisterClass("os-test-class"));
    EXPECT_FALSE(lv::os::unregisterClass("os-test-class"));
    // An unknown class makes no window.
    EXPECT_EQ(lv::os::createWindow("os-test-class", "x", 0, 0, 0, 10, 10), nullptr);
}

}  // namespace
