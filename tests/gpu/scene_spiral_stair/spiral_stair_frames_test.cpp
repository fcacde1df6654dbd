// The stair scene as the show composes it (scene, post-processing, logo) on a 320 x 180
// headless device: one frame in each of its orders, the stair lit over its background, and the
// real "logo.png" over orders 26 and 27 only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "show/show.h"
#include "show/startup.h"
#include "show_gpu.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;
constexpr int kLogoRow = 1;  // "logo.png" in the logo table

struct Stats {
    double mean = 0.0, stddev = 0.0;
    int maxValue = 0;
};

Stats stats(const showtest::Pixels& p) {
    Stats s;
    double sum = 0.0, sum2 = 0.0;
    const int n = p.width * p.height * 3;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int v = p.at(x, y)[c];
                sum += v;
                sum2 += double(v) * v;
                s.maxValue = std::max(s.maxValue, v);
            }
        }
    }
    s.mean = sum / n;
    s.stddev = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    return s;
}

// Share of pixels whose largest channel difference exceeds `tolerance`.
double changedShare(const showtest::Pixels& a, const showtest::Pixels& b, int tolerance) {
    int changed = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
            changed += d > tolerance;
        }
    }
    return double(changed) / (a.width * a.height);
}

class SpiralStairFrames : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(lv::test::startHeadlessShow(W, H)); }

    static uint32_t ms(int order, int row) {
        return static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, row));
    }
    // The show's frame at t; without the stair's logo when `logo` is false.
    static showtest::Pixels frame(uint32_t t, bool logo = true) {
        lv::gpu::Texture*& slot = showFrameObjects().logos[kLogoRow];
        lv::gpu::Texture* const real = slot;
        if (!logo)
            slot = nullptr;
        renderFrame(t);
        slot = real;
        return showtest::readBack(*GraphicsDevice::instance()->device());
    }
};

TEST_F(SpiralStairFrames, EachOrderShowsTheLitStairWithTheLogoFrom26) {
    struct Case {
        int order, row;
        bool logo;
    };
    for (const Case c : {Case{25, 64, false}, Case{26, 64, true}, Case{27, 32, true}}) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " row " + std::to_string(c.row));
        const uint32_t t = ms(c.order, c.row);
        ASSERT_EQ(logoForOrder(c.order) == kLogoRow, c.logo);
        const showtest::Pixels withLogo = frame(t);
        const showtest::Pixels without = frame(t, false);

        // Lit, neither black nor washed out, and far from one flat colour.
        const Stats s = stats(without);
        EXPECT_GT(s.mean, 40.0);
        EXPECT_LT(s.mean, 210.0);
        EXPECT_GT(s.stddev, 20.0);
        EXPECT_GT(s.maxValue, 200);

        // The logo lies on top of the scene in 26 and 27 and nowhere in 25.
        const double logoShare = changedShare(withLogo, without, 16);
        if (c.logo) {
            EXPECT_GT(logoShare, 0.02) << "the logo covers part of the picture";
            EXPECT_LT(logoShare, 0.6) << "and leaves the stair visible around it";
        } else {
            EXPECT_EQ(changedShare(withLogo, without, 0), 0.0);
        }
    }
}

TEST_F(SpiralStairFrames, StairTurnsPastAStillBackground) {
    // Over the scene's window the camera turns by about 1.2 rad: the steps move across the
    // picture while the background, a screen-space picture, stays where it is.
    const showtest::Pixels first = frame(ms(25, 0), false);
    const showtest::Pixels last = frame(ms(27, LastRow), false);
    EXPECT_GT(changedShare(first, last, 24), 0.1) << "the stair moved";
    EXPECT_GT(1.0 - changedShare(first, last, 3), 0.1) << "the background stayed";
}

}  // namespace
