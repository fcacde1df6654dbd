// The kit's pictures: blending, blurs that keep their mass, gradients, PNGs that decode.
#include <gtest/gtest.h>

#include <numeric>

#include "kit/font.h"
#include "kit/raster.h"
#include "platform/image/image.h"

namespace {

// Checks the kit's drawing on tiny pictures whose right values can be worked out by hand: blurred
// coverage, blended colours, gradient rows and text. The gradient also goes through the PNG
// encoder and the show's own decoder, so the two have to agree on size, row order and colour.
TEST(KitRaster, BlurSpreadsCoverageAndKeepsItsMass) {
    kit::Mask m(64, 64);
    // The square lies well inside the mask, so the blur has room to spread without losing coverage
    // over the edge.
    m.fillRect(28, 28, 36, 36);
    const kit::Mask b = kit::blurred(m, 4);
    const float before = std::accumulate(m.a.begin(), m.a.end(), 0.0f);
    const float after = std::accumulate(b.a.begin(), b.a.end(), 0.0f);
    EXPECT_NEAR(after, before, before * 1e-3f);
    EXPECT_GT(b.get(25, 32), 0.0f);  // spread past the edge
    EXPECT_LT(b.get(32, 32), 1.0f);
    EXPECT_EQ(b.get(-1, 0), 0.0f);
}

TEST(KitRaster, SourceOverBlendsStraightAlpha) {
    kit::Image img(2, 1);
    img.blend(0, 0, {1, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(img.at(0, 0)[0], 1.0f);  // straight alpha: the colour stays red
    EXPECT_FLOAT_EQ(img.at(0, 0)[3], 0.5f);
    img.blend(0, 0, {0, 0, 1}, 0.5f);
    // Alpha is 0.5 + 0.5 * (1 - 0.5) = 0.75. Blue provides 0.5 of that, and straight alpha divides
    // it by the total, giving about 0.667.
    EXPECT_FLOAT_EQ(img.at(0, 0)[3], 0.75f);
    EXPECT_NEAR(img.at(0, 0)[2], 0.5f / 0.75f, 1e-6f);
    img.blend(5, 5, {1, 1, 1}, 1.0f);  // outside: ignored
}

TEST(KitRaster, GradientStopsAndPngRoundTrip) {
    kit::Image img(3, 5);
    // With five rows the stops fall exactly on rows 0, 2 and 4.
    kit::verticalGradient(img, {{0.0f, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {1.0f, {1, 1, 1}}});
    EXPECT_FLOAT_EQ(img.at(1, 2)[0], 1.0f);
    EXPECT_FLOAT_EQ(img.at(1, 2)[1], 0.0f);
    EXPECT_FLOAT_EQ(img.at(1, 4)[1], 1.0f);
    const std::vector<uint8_t> png = kit::encodePng(img, false);
    lv::image::RgbImage decoded;
    std::string error;
    ASSERT_TRUE(lv::image::decodeRgb(png.data(), png.size(), &decoded, &error)) << error;
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 5);
    EXPECT_EQ(decoded.pixels[(2 * 3 + 1) * 3 + 0], 255);  // row 2 red, top row first
    EXPECT_EQ(decoded.pixels[0], 0);
    EXPECT_THROW(kit::verticalGradient(img, {}), std::invalid_argument);
}

TEST(KitFont, TextHasWidthAndCoverage) {
    const kit::Font font("DejaVuSans-Bold.ttf");
    EXPECT_GT(font.measure("LIGHT", 32.0f, 0.0f), font.measure("L", 32.0f, 0.0f));
    kit::Mask m(200, 50);
    font.drawCentred(m, "LIGHT", 100.0f, 40.0f, 32.0f);
    EXPECT_GT(std::accumulate(m.a.begin(), m.a.end(), 0.0f), 100.0f);
    EXPECT_THROW(kit::Font("NoSuchFace.ttf"), std::runtime_error);
}

}  // namespace
