#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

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
