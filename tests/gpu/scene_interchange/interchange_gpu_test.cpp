// The interchange drawn on a small headless device from the real pack, one frame in each camera
// mode: a lit picture with structure in it, and the skull logo where its circle puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "scenes/effect_interchange.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

struct Picture {
    std::vector<uint8_t> rgba;
    double mean = 0.0, stddev = 0.0;  // of the brightest channel, 0..255
    double litShare = 0.0;            // share of pixels well above the sky
    int magenta = 0;                  // pixels of the logo's inlay colour
    double magentaX = 0.0, magentaY = 0.0;
};

Picture examine(std::vector<uint8_t> rgba, uint32_t clear) {
    Picture p;
    const int skyR = (clear >> 16) & 0xFF, skyG = (clear >> 8) & 0xFF, skyB = clear & 0xFF;
    double sum = 0.0, sum2 = 0.0;
    int lit = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t* c = &rgba[(static_cast<size_t>(y) * W + x) * 4];
            const int top = std::max({c[0], c[1], c[2]});
            sum += top;
            sum2 += double(top) * top;
            if (std::abs(c[0] - skyR) + std::abs(c[1] - skyG) + std::abs(c[2] - skyB) > 60)
                ++lit;
            // Red and blue well above green: nothing of the concrete or its light is that hue.
            if (c[0] > 120 && c[2] > 100 && c[1] * 2 < std::min(c[0], c[2])) {
                ++p.magenta;
                p.magentaX += x;
                p.magentaY += y;
            }
        }
    }
    const double n = double(W) * H;
    p.mean = sum / n;
    p.stddev = std::sqrt(std::max(0.0, sum2 / n - p.mean * p.mean));
    p.litShare = lit / n;
    if (p.magenta > 0) {
        p.magentaX /= p.magenta;
        p.magentaY /= p.magenta;
    }
    p.rgba = std::move(rgba);
    return p;
}

// Where the logo's centre lands in the picture, in pixels; false when it is behind the eye or
// outside the picture.
bool logoOnScreen(uint32_t now, int32_t order, double* x, double* y) {
    const InterchangeFrame f = interchangeCamera(now, order);
    lv::math::Matrix wv, wvp;
    lv::math::matrixMultiply(&wv, f.logoWorld, f.view);
    lv::math::matrixMultiply(&wvp, wv, f.projection);
    const float cx = wvp.m[3][0], cy = wvp.m[3][1], cw = wvp.m[3][3];
    if (cw <= 0.1f)
        return false;
    *x = (cx / cw * 0.5 + 0.5) * W;
    *y = (0.5 - cy / cw * 0.5) * H;
    return *x > 8 && *x < W - 8 && *y > 8 && *y < H - 8;
}

class InterchangeFrames : public testing::Test {
protected:
    static inline std::unique_ptr<EffectInterchange> scene;

    static void SetUpTestSuite() {
        ASSERT_TRUE(lv::test::makeHeadlessDevice(W, H));
        scene = std::make_unique<EffectInterchange>(0u, 0xFFFFFFF0u);
    }
    static void TearDownTestSuite() { scene.reset(); }

    static Picture draw(uint32_t now) {
        PatternSync* sync = PatternSync::instance();
        sync->update(now);
        GraphicsDevice* graphics = GraphicsDevice::instance();
        graphics->beginScene();
        scene->render();
        graphics->endScene();
        return examine(graphics->device()->readBackBuffer(),
                       interchangeMode(sync->currentOrder()).clearColor);
    }
};

TEST_F(InterchangeFrames, EachCameraModeShowsALitStructure) {
    struct Case {
        int32_t order, row;
        const char* mode;
    };
    // Row 40: eight rows after a kick, so the sweep's ring is out among the decks.
    const Case cases[] = {{38, 40, "low orbit"}, {42, 40, "wide orbit"}, {46, 40, "middle orbit"}};
    int logoSeen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const uint32_t now =
            static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(c.order, c.row));
        const Picture p = draw(now);
        ASSERT_EQ(PatternSync::instance()->currentOrder(), c.order);
        // The wide orbit sees the whole interchange small under a lot of sky.
        EXPECT_GT(p.litShare, 0.1) << "hardly anything but sky";
        EXPECT_GT(p.stddev, 12.0) << "a flat picture";
        EXPECT_GT(p.mean, 20.0) << "too dark";
        double x = 0.0, y = 0.0;
        if (logoOnScreen(now, c.order, &x, &y) && p.magenta > 0) {
            ++logoSeen;
            // The inlay's colour sits where the logo's circle puts the skull.
            EXPECT_NEAR(p.magentaX, x, 30.0);
            EXPECT_NEAR(p.magentaY, y, 30.0);
        } else if (!logoOnScreen(now, c.order, &x, &y)) {
            EXPECT_EQ(p.magenta, 0) << "inlay colour with the logo out of the picture";
        }
    }
    EXPECT_GE(logoSeen, 1) << "the skull logo shows in at least one mode";
}

TEST_F(InterchangeFrames, TheSweepBrightensTheFrameOfAKick) {
    // The same camera a kick later and a kick-free moment later: the ring adds light.
    PatternSync* sync = PatternSync::instance();
    const uint32_t kick = static_cast<uint32_t>(sync->songPositionToMs(39, 16)) + 5;
    const Picture on = draw(kick);
    EXPECT_GT(scene->lastSweep.position, 12.0f);
    // Past the decay, on a row without code 0. A frame just before it keeps the kick of the
    // next beat (skipped rows count for the frame after them) out of this one.
    sync->update(kick + 500);
    const Picture after = draw(kick + 520);
    EXPECT_EQ(scene->lastSweep.position, 0.0f);
    EXPECT_GT(on.mean, after.mean + 3.0);
}

TEST_F(InterchangeFrames, TheSweepIsBrightestOnTheKickAndFadesUntilTheNext) {
    // From the kick to just before the next one (16 rows, 469 ms later), in frame order so the
    // song position walks forwards: each later frame is darker, in every camera mode.
    PatternSync* sync = PatternSync::instance();
    for (int order : {39, 43, 47}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const uint32_t kick = static_cast<uint32_t>(sync->songPositionToMs(order, 16)) + 5;
        sync->update(kick - 40);
        double previous = 1e9;
        for (uint32_t after : {0u, 100u, 250u, 430u}) {
            const Picture p = draw(kick + after);
            EXPECT_LT(p.mean, previous - 0.5) << after << " ms after the kick";
            previous = p.mean;
        }
    }
}

TEST_F(InterchangeFrames, NoFrameOfAKickOrAClapBurnsOut) {
    PatternSync* sync = PatternSync::instance();
    for (int order : {39, 40, 43, 47}) {
        for (int row = 0; row < 128; row += 4) {
            const Picture p = draw(static_cast<uint32_t>(sync->songPositionToMs(order, row)) + 5);
            size_t clipped = 0;
            for (size_t i = 0; i < p.rgba.size(); i += 4)
                clipped += p.rgba[i] == 255 || p.rgba[i + 1] == 255 || p.rgba[i + 2] == 255;
            EXPECT_LT(double(clipped) / (W * H), 0.03) << "order " << order << " row " << row;
        }
    }
}

}  // namespace
