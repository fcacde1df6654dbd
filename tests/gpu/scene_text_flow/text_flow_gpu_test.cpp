// The text-flow scene on a headless 320 x 180 device from the real pack: lit golden words over
// the background early, in the middle and late in both of its orders, also once the camera
// rests past the line, and words that have not appeared leave no trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "platform/gpu/device.h"
#include "render/screen_quad.h"
#include "scenes/effect_text_flow.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

struct Picture {
    std::vector<uint8_t> rgba;
    size_t golden = 0;  // pixels of the words' colour
    // The luminance of the darkest and brightest tenth of them: shading, not a flat fill (and
    // not only the blend of the letters' edges with the background).
    int goldenDarkest = 255;
    int goldenBrightest = 0;
    double stddev = 0.0;  // over the whole picture
};

Picture examine(std::vector<uint8_t> rgba) {
    Picture p;
    double sum = 0.0, sum2 = 0.0;
    std::vector<int> goldenLuma;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const int r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        const int luma = (2 * r + 5 * g + b) / 8;
        sum += luma;
        sum2 += double(luma) * luma;
        if (r > 110 && g > 60 && r - b > 70 && b * 10 < r * 6) {
            ++p.golden;
            goldenLuma.push_back(luma);
        }
    }
    if (!goldenLuma.empty()) {
        std::sort(goldenLuma.begin(), goldenLuma.end());
        p.goldenDarkest = goldenLuma[goldenLuma.size() / 10];
        p.goldenBrightest = goldenLuma[goldenLuma.size() * 9 / 10];
    }
    const double n = static_cast<double>(rgba.size() / 4);
    p.stddev = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    p.rgba = std::move(rgba);
    return p;
}

class TextFlowGpu : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(lv::test::makeHeadlessDevice(W, H));
        scene = new EffectTextFlow(ms(28, 0), ms(29, LastRow));
    }
    static void TearDownTestSuite() {
        delete scene;
        scene = nullptr;
    }
    static uint32_t ms(int order, int row) {
        return static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, row));
    }
    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }

    // One frame of the scene alone at show time t, as the chain's first pass would find it.
    static Picture frame(uint32_t t) {
        PatternSync::instance()->update(t);
        device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
        device().beginScene();
        scene->render();
        device().endScene();
        return examine(device().readBackBuffer());
    }
    static Picture backgroundOnly() {
        device().clear(lv::gpu::ClearTarget | lv::gpu::ClearDepth, 0xFF000000u, 1.0f, 0);
        device().beginScene();
        drawScreenQuad(scene->effect, scene->background, "RenderNoLight", false);
        device().endScene();
        return examine(device().readBackBuffer());
    }

    static inline EffectTextFlow* scene = nullptr;
};

TEST_F(TextFlowGpu, LitGoldenWordsEarlyMiddleAndLateInBothOrders) {
    struct Case {
        int order, row;
    };
    // Rows over the whole flight, the last one after the camera has come to rest, where the
    // line's last word waits for it.
    const Case cases[] = {
        {28, 43}, {28, 80}, {28, 111}, {29, 17}, {29, 60}, {29, 112},
    };
    const Picture background = backgroundOnly();
    for (const Case& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + " row " + std::to_string(c.row));
        const Picture p = frame(ms(c.order, c.row));
        EXPECT_GT(p.stddev, 8.0) << "the picture is uniform";
        EXPECT_GT(p.golden, size_t(W * H / 100)) << "no golden words in view";
        EXPECT_GT(p.goldenBrightest - p.goldenDarkest, 50) << "the words are not shaded";
        EXPECT_GT(p.goldenBrightest, 150) << "the words are not lit";
        EXPECT_NE(p.rgba, background.rgba);
    }
}

TEST_F(TextFlowGpu, WordsAtScaleZeroLeaveOnlyTheBackground) {
    // At the window's first row every word is still at scale zero (local time 250 ms): the
    // frame is the background quad to the last bit, with no stray or not-a-number pixels.
    const Picture empty = frame(ms(28, 0));
    ASSERT_EQ(textFlowGrowth(textFlowLocalTime(ms(28, 0)), kTextFlowWords[0].appearMs), 0.0f);
    const Picture background = backgroundOnly();
    EXPECT_EQ(empty.golden, 0u);
    EXPECT_EQ(empty.rgba, background.rgba);
    // Exactly 100 ms after the first word's appear time it is still nothing.
    const uint32_t edge = kTextFlowStartMs + 200 + 100;
    EXPECT_EQ(frame(edge).rgba, background.rgba);
    // And a moment later it is there.
    EXPECT_GT(frame(edge + 60).golden, 0u);
}

}  // namespace
