// The CubeDrill scene as the show draws it, once per order of its window, on a small headless
// device: the golden knot on the green background, lit and shaded, through the whole chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/pattern_sync.h"
#include "core/demo_settings.h"
#include "core/graphics_device.h"
#include "resources/resource_pack.h"
#include "show/show.h"
#include "show/startup.h"
#include "show_gpu.h"
#include "support/headless_show.h"

namespace {

constexpr int W = 320, H = 180;

struct PictureStats {
    double greenShare = 0.0;           // pixels of the background colour
    double goldShare = 0.0;            // warm pixels: red well above blue, not below green
    double highlightShare = 0.0;       // near-white pixels
    double clippedShare = 0.0;         // pixels with a channel at 255
    int darkLuma = 0, brightLuma = 0;  // 5th and 99th percentile of the gold's luma (0..255)
};

PictureStats measure(const showtest::Pixels& p) {
    PictureStats s;
    std::vector<int> goldLuma;
    int green = 0, highlight = 0, clipped = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.at(x, y);
            if (std::max({c[0], c[1], c[2]}) == 255)
                ++clipped;
            const int luma = (54 * c[0] + 183 * c[1] + 19 * c[2]) / 256;
            if (std::abs(c[0] - 130) + std::abs(c[1] - 189) + std::abs(c[2] - 36) < 45)
                ++green;
            else if (std::min({c[0], c[1], c[2]}) >= 200)
                ++highlight;
            else if (c[0] >= c[1] - 12 && c[2] + 60 < c[0])
                goldLuma.push_back(luma);
        }
    const double total = static_cast<double>(p.width) * p.height;
    s.greenShare = green / total;
    s.goldShare = goldLuma.size() / total;
    s.highlightShare = highlight / total;
    s.clippedShare = clipped / total;
    if (!goldLuma.empty()) {
        std::sort(goldLuma.begin(), goldLuma.end());
        s.darkLuma = goldLuma[goldLuma.size() * 5 / 100];
        s.brightLuma = goldLuma[goldLuma.size() * 99 / 100];
    }
    return s;
}

class CubeDrillShow : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(lv::test::startHeadlessShow(W, H)); }
    static lv::gpu::Device& device() { return *GraphicsDevice::instance()->device(); }
};

TEST_F(CubeDrillShow, EveryOrbitShowsTheGoldenKnotLitOnGreen) {
    for (int order = 17; order <= 24; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        const uint32_t t =
            static_cast<uint32_t>(PatternSync::instance()->songPositionToMs(order, 64));
        renderFrame(t);
        ASSERT_EQ(PatternSync::instance()->currentOrder(), order);
        const PictureStats s = measure(showtest::readBack(device()));
        SCOPED_TRACE(testing::Message()
                     << "green " << s.greenShare << ", gold " << s.goldShare << ", highlight "
                     << s.highlightShare << ", clipped " << s.clippedShare << ", gold luma "
                     << s.darkLuma << ".." << s.brightLuma);
        EXPECT_GT(s.greenShare, 0.2);
        EXPECT_GT(s.goldShare, 0.12);
        // Lit and shaded: the hot highlight's core is near white, the gold runs from deep to
        // bright, and the highlights hold: hardly a pixel clips.
        EXPECT_GT(s.highlightShare, 0.001);
        EXPECT_LT(s.clippedShare, 0.02);
        EXPECT_GT(s.brightLuma, 200);
        EXPECT_LT(s.darkLuma, 160);
        EXPECT_GT(s.brightLuma - s.darkLuma, 80);
    }
}

TEST_F(CubeDrillShow, StartUpLooksUpTheKnotItsEffectAndTheCubeItNeverDraws) {
    // Looked up means required: without the entry the lookup would have ended start-up.
    for (const char* name : {"torusknot.x", "chamfcube.x", "torusknot.fx"}) {
        const PackEntry* found = nullptr;
        for (const PackEntry& e : ResourcePack::instance()->entries)
            if (std::string(e.name, strnlen(e.name, sizeof(e.name))) == name)
                found = &e;
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->used, 1) << name;
    }
}

}  // namespace
