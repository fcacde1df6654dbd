// A captured still after a pre-roll, in process on a 320 x 180 headless device from the real pack:
// the pre-roll draws the scenes into a small target of its own that shares the back buffer's
// depth buffer, so what its frames leave in that depth must not hide the captured frame's
// geometry (it showed as a patch of the city's sky in the top-left corner).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "show/startup.h"
#include "show_capture.h"

namespace {

constexpr int kWidth = 320;   // pixels
constexpr int kHeight = 180;  // pixels
constexpr int kBlock = 20;    // pixels; the picture is checked in blocks of this size

class PrerolledStill : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        baseDirectory = std::string(LV_BINARY_DIR) + "/";
        demoSettings.width = kWidth;
        demoSettings.height = kHeight;
        demoSettings.music = false;
        installCaptureClock();
        ASSERT_EQ(GraphicsDevice::instance()->createHeadless(kWidth, kHeight), kResultOk);
        runStartupSequence(StartupOptions{.loadingScreen = false, .music = false});
    }
    static void TearDownTestSuite() { runShutdown(); }
};

// Mean of the RGB channels (0..255) over the block whose top-left pixel is (x0, y0).
double blockMean(const std::vector<uint8_t>& rgba, int x0, int y0) {
    double sum = 0.0;
    for (int y = y0; y < y0 + kBlock; ++y)
        for (int x = x0; x < x0 + kBlock; ++x)
            for (int c = 0; c < 3; ++c) sum += rgba[(static_cast<size_t>(y) * kWidth + x) * 4 + c];
    return sum / (3.0 * kBlock * kBlock);
}

TEST_F(PrerolledStill, TheLitCityFromAboveCoversEveryPartOfTheStill) {
    // At 22.5 s the camera looks straight down on the lit city: buildings and streets fill the
    // picture and no sky shows anywhere (every block's mean is above 50; the sky's is about 6).
    constexpr uint32_t kFromAbove = 22500;  // ms
    struct Case {
        const char* name;
        std::vector<uint32_t> stills;  // ms, captured in this order; the last one is checked
    };
    const Case cases[] = {
        {"one still, pre-rolled from the window's start", {kFromAbove}},
        {"a later still whose pre-roll goes on from an earlier one", {5000, kFromAbove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowCapture capture(kDefaultGridFps);
        std::vector<uint8_t> pixels;
        for (uint32_t t : c.stills) pixels = capture.frame(t);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight * 4);
        ASSERT_GT(capture.prerollCount(), 600u) << "the still needs its pre-roll";
        for (int y = 0; y < kHeight; y += kBlock)
            for (int x = 0; x < kWidth; x += kBlock)
                EXPECT_GT(blockMean(pixels, x, y), 30.0)
                    << "the block at (" << x << ", " << y << ") shows the sky";
    }
}

}  // namespace
