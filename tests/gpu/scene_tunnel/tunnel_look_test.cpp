// The tunnel as the show composes it (scene and post-processing) on a 320 x 180 headless
// device: between the snare's flashes the tube is lit well enough to read (not the dark frame
// of a scene lit only near the camera), the flash brightens it visibly, and neither clips the
// highlights to white. The blue cargo stands out from the rust tube.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "show/show.h"
#include "show/startup.h"
#include "show_gpu.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

struct Exposure {
    int median = 0, p99 = 0;  // luma, 0..255
    double clipped = 0.0;     // share of pixels with a channel at 254 or more
    double blue = 0.0;        // share of pixels clearly bluer than red (the cargo's paint)
};

Exposure exposure(const showtest::Pixels& p) {
    std::vector<int> luma;
    int clipped = 0, blue = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            luma.push_back((299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000);
            clipped += p.maxChannel(x, y) >= 254;
            blue += c[2] > c[0] + 30;
        }
    }
    std::sort(luma.begin(), luma.end());
    const double n = static_cast<double>(luma.size());
    return {luma[luma.size() / 2], luma[luma.size() * 99 / 100], clipped / n, blue / n};
}

class TunnelLook : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(lv::test::startHeadlessShow(W, H)); }
    static uint32_t ms(int order, int row) {
        return static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, row));
    }
    static showtest::Pixels frame(uint32_t t) {
        renderFrame(t);
        return showtest::readBack(*GraphicsDevice::instance()->device());
    }
};

TEST_F(TunnelLook, TheTubeReadsBetweenFlashesAndTheFlashBrightensItWithoutClipping) {
    // The snare (code 6) falls on rows 16, 48, 80 and 112 of these orders. A frame on the
    // snare's row flashes; one 20 rows (586 ms) later the 500 ms flash has died away and the
    // next snare is 12 rows off.
    for (int order : {30, 34}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const Exposure onFlash = exposure(frame(ms(order, 16)));
        const Exposure between = exposure(frame(ms(order, 36)));

        EXPECT_GE(between.median, 40) << "lit between flashes";
        EXPECT_LE(between.median, 110) << "and not washed out";
        EXPECT_LE(between.p99, 245);
        EXPECT_LT(between.clipped, 0.002);

        EXPECT_GE(onFlash.median, between.median + 20) << "the flash shows";
        EXPECT_LE(onFlash.p99, 250);
        EXPECT_LT(onFlash.clipped, 0.01) << "highlights roll off instead of clipping";

        EXPECT_GT(between.blue, 0.01) << "the cargo's blue against the rust";
    }
}

}  // namespace
