// The city scene in the assembled show on a 320 x 180 headless device: one frame per camera
// mode, lit and not flat, and the cubes falling by the platform timer rather than the show time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../show/show_gpu.h"
#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/os/system.h"
#include "scenes/effect_big_city.h"
#include "show/show.h"
#include "show/startup.h"
#include "stage/effect.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

uint32_t wallClock = 0;  // ms; the platform timer of this test
uint32_t readWallClock() {
    return wallClock;
}

struct Stats {
    double mean = 0.0;  // 0..255 over RGB
    double stddev = 0.0;
    double whiteShare = 0.0;  // pixels with every channel above 250
};

Stats stats(const showtest::Pixels& p) {
    Stats s;
    double sum = 0.0, sum2 = 0.0;
    size_t white = 0;
    const size_t n = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = &p.rgba[i * 4];
        for (int k = 0; k < 3; ++k) {
            sum += c[k];
            sum2 += double(c[k]) * c[k];
        }
        white += c[0] > 250 && c[1] > 250 && c[2] > 250;
    }
    s.mean = sum / (3.0 * n);
    s.stddev = std::sqrt(std::max(0.0, sum2 / (3.0 * n) - s.mean * s.mean));
    s.whiteShare = double(white) / n;
    return s;
}

struct SongPositionCase {
    int order, row;
};

class CityFrames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        lv::os::setTimeSource(&readWallClock);
        ASSERT_TRUE(lv::test::startHeadlessShow(W, H));
        for (const auto& scene : EffectList::instance()->scenes)
            if (auto* c = dynamic_cast<EffectBigCity*>(scene.get()))
                city = c;
    }
    static void TearDownTestSuite() { lv::os::setTimeSource(nullptr); }

    static uint32_t ms(int order, int row) {
        return static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, row));
    }
    static showtest::Pixels frame(uint32_t t) {
        renderFrame(t);
        return showtest::readBack(*GraphicsDevice::instance()->device());
    }

    static inline EffectBigCity* city = nullptr;
};

TEST_F(CityFrames, EveryCameraModeIsLitAndNotFlat) {
    ASSERT_NE(city, nullptr) << "the city is part of the show";
    struct Case {
        int order, row;
        const char* mode;
        double minMean;  // the dark orders are dimmer
    };
    const Case cases[] = {
        {0, 180, "opening path, dark city", 2.0},
        {4, 4, "widening orbit", 6.0},
        {6, 40, "low reverse orbit", 6.0},
        {8, 40, "ordinary orbit", 6.0},
        {11, 40, "high tight orbit", 6.0},
        {52, 200, "order 52 high orbit", 2.0},
        {55, 40, "rays", 6.0},
        {65, 40, "closing fade", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        wallClock += 16;
        const Stats s = stats(frame(ms(c.order, c.row)));
        EXPECT_GT(s.mean, c.minMean) << "too dark";
        EXPECT_GT(s.stddev, 4.0) << "flat";
        EXPECT_LT(s.whiteShare, 0.02) << "blown out";
    }
}

TEST_F(CityFrames, CubesFallByTheTimerAndShowInOrderFiftyNine) {
    ASSERT_NE(city, nullptr);
    const uint32_t t = ms(59, 40);
    wallClock += 16;
    const showtest::Pixels high = frame(t);
    // Two frames at the same show time: the cubes still fall when the timer advanced.
    const CityCubes before = city->cubes;
    wallClock += 1000;
    renderFrame(t);
    for (int i = 0; i < kCityCubeCount; ++i) {
        const float expected = before[i].y - 0.5f < 0.0f ? 4.0f : before[i].y - 0.5f;
        ASSERT_NEAR(city->cubes[i].y, expected, 1e-5f) << "cube " << i;
        ASSERT_EQ(city->cubes[i].x, before[i].x);
    }
    // Let them fall into view: the picture at the same show time changes.
    wallClock += 15000;
    const showtest::Pixels low = frame(t);
    const Stats s = stats(low);
    EXPECT_GT(s.mean, 6.0);
    EXPECT_GT(s.stddev, 4.0);
    EXPECT_LT(s.whiteShare, 0.02);
    size_t changed = 0;
    for (size_t i = 0; i < low.rgba.size(); i += 4)
        changed +=
            std::abs(low.rgba[i] - high.rgba[i]) + std::abs(low.rgba[i + 2] - high.rgba[i + 2]) >
            30;
    EXPECT_GT(changed, 200u) << "the fallen cubes show";

    // A cube below the ground starts again at 4.0, not at its start height.
    city->cubes[0].y = 0.1f;
    wallClock += 1000;
    renderFrame(t);
    EXPECT_FLOAT_EQ(city->cubes[0].y, 4.0f);

    // Before order 59 no cube is drawn and none moves; back in 59 they go on from there.
    const CityCubes resting = city->cubes;
    wallClock += 5000;
    renderFrame(ms(58, 40));
    for (int i = 0; i < kCityCubeCount; ++i) ASSERT_EQ(city->cubes[i].y, resting[i].y);
    wallClock += 200;
    renderFrame(t);
    EXPECT_NEAR(city->cubes[1].y, resting[1].y - 0.1f < 0.0f ? 4.0f : resting[1].y - 0.1f, 1e-5f);
}

TEST_F(CityFrames, TheDarkCityReadsByMoonlightAndItsWindowsStayBrightest) {
    // The orders with the city's lights off: walls, roofs and streets show, not only windows.
    ASSERT_NE(city, nullptr);
    // Rows twelve after a kick, when the sweep has all but faded.
    const SongPositionCase cases[] = {{0, 172}, {2, 60}, {52, 60}, {52, 300}, {62, 44}};
    for (const SongPositionCase& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " row " + std::to_string(c.row));
        wallClock += 16;
        const showtest::Pixels p = frame(ms(c.order, c.row));
        std::vector<int> tops;  // luma, 0..255
        for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
            tops.push_back((299 * p.rgba[i] + 587 * p.rgba[i + 1] + 114 * p.rgba[i + 2]) / 1000);
        std::sort(tops.begin(), tops.end());
        const int median = tops[tops.size() / 2];
        const int brightest = tops[tops.size() * 999 / 1000];
        EXPECT_GE(median, 12) << "the city is black but for its windows";
        EXPECT_GT(brightest, median * 3 / 2) << "nothing stands out: the windows are lost";
    }
}

TEST_F(CityFrames, TheSweepIsBrightestOnTheKickAndFadesUntilTheNext) {
    // From a kick to just before the next (16 rows later), in frame order.
    ASSERT_NE(city, nullptr);
    for (int order : {8, 10}) {
        const uint32_t kick = ms(order, 16) + 5;
        frame(kick - 40);
        double previous = 1e9;
        for (uint32_t after : {0u, 100u, 250u, 430u}) {
            wallClock += 16;
            const double mean = stats(frame(kick + after)).mean;
            EXPECT_LT(mean, previous - 0.5) << after << " ms after the kick in order " << order;
            previous = mean;
        }
    }
}

}  // namespace
