// Mip chains filtered on the CPU (in place of the driver's down-filter) and PNGs written for
// captures: sizes, filter weights at even and odd sizes, and lossless round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace {

std::vector<uint8_t> grey(int width, int height, const std::vector<uint8_t>& values) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) {
        const uint8_t v = values[static_cast<size_t>(i)];
        rgba.insert(rgba.end(), {v, static_cast<uint8_t>(255 - v), v, 255});
    }
    return rgba;
}

lv::image::MipChain chainOf(int width, int height, const std::vector<uint8_t>& rgba) {
    const std::vector<uint8_t> png = lv::image::encodePng(width, height, rgba.data());
    lv::image::MipChain chain;
    std::string error;
    EXPECT_TRUE(lv::image::decodeMipChain(png.data(), png.size(), &chain, &error)) << error;
    return chain;
}

TEST(MipChain, LevelsHalveDownToOnePixelAndFilterLikeALinearSampleAtTexelCentres) {
    struct Case {
        int width, height;
        std::vector<uint8_t> values;  // level 0, red channel
        std::vector<uint8_t> level1;  // red channel expected in level 1
        size_t levels;
    };
    const Case cases[] = {
        // Even sizes: the mean of each 2 x 2 block, rounded to nearest (10,20,30,40 -> 25).
        {4, 2, {10, 20, 100, 101, 30, 40, 200, 201}, {25, 151}, 3},
        // One row: pairs along x only.
        {4, 1, {0, 255, 7, 8}, {128, 8}, 3},
        // Odd width 3 to 1: the sample falls on the middle texel exactly.
        {3, 1, {0, 90, 255}, {90}, 2},
        // Odd width 5 to 2: centres at 0.75 and 3.25 blend neighbours 3:1 and 3:1.
        {5, 1, {0, 100, 0, 200, 40}, {75, 160}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const lv::image::MipChain chain =
            chainOf(c.width, c.height, grey(c.width, c.height, c.values));
        ASSERT_EQ(chain.levels.size(), c.levels);
        EXPECT_EQ(chain.width, c.width);
        EXPECT_EQ(chain.height, c.height);
        for (size_t k = 0; k < chain.levels.size(); ++k) {
            const size_t w = std::max(1, c.width >> k), h = std::max(1, c.height >> k);
            EXPECT_EQ(chain.levels[k].size(), w * h * 4) << "level " << k;
        }
        ASSERT_EQ(chain.levels[1].size(), c.level1.size() * 4);
        for (size_t i = 0; i < c.level1.size(); ++i) {
            EXPECT_EQ(chain.levels[1][i * 4], c.level1[i]) << "texel " << i;
            // The other channels go through the same filter: green mirrors red, alpha stays.
            EXPECT_NEAR(chain.levels[1][i * 4 + 1], 255 - c.level1[i], 1) << "texel " << i;
            EXPECT_EQ(chain.levels[1][i * 4 + 3], 255) << "texel " << i;
        }
    }
    lv::image::MipChain chain;
    std::string error;
    EXPECT_FALSE(lv::image::decodeMipChain("not a picture", 13, &chain, &error));
    EXPECT_FALSE(error.empty());
}

// One level down as a linear sample at each texel's centre, in floats: the filter's definition,
// which the integer path for sizes that halve evenly must match byte for byte.
std::vector<uint8_t> linearLevel(const std::vector<uint8_t>& src, int w, int h, int nw, int nh) {
    auto tap = [](int x, int from, int to, int* first, int* second) {
        const float u = (x + 0.5f) * static_cast<float>(from) / static_cast<float>(to) - 0.5f;
        const float base = std::floor(u);
        *first = std::clamp(static_cast<int>(base), 0, from - 1);
        *second = std::clamp(static_cast<int>(base) + 1, 0, from - 1);
        return u - base;
    };
    std::vector<uint8_t> out;
    for (int y = 0; y < nh; ++y) {
        int y0 = 0, y1 = 0;
        const float wy = tap(y, h, nh, &y0, &y1);
        for (int x = 0; x < nw; ++x) {
            int x0 = 0, x1 = 0;
            const float wx = tap(x, w, nw, &x0, &x1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) {
                    return src[(static_cast<size_t>(py) * w + px) * 4 + c];
                };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * wx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * wx;
                const float v = top + (bottom - top) * wy;
                out.push_back(static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)));
            }
        }
    }
    return out;
}

TEST(MipChain, EveryLevelIsTheLinearSampleByteForByteAtEvenAndOddSizes) {
    // 64 x 32 halves evenly down to 2 x 1, then 2 x 1 to 1 x 1 does not; 40 x 18 meets an odd
    // size at 5 x 9. Noise reaches every rounding case of a 2 x 2 mean (sums 0 to 3 mod 4).
    const int sizes[][2] = {{64, 32}, {40, 18}};
    uint32_t state = 12345;
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (uint8_t& byte : rgba) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        const lv::image::MipChain chain = chainOf(width, height, rgba);
        std::vector<uint8_t> expected = rgba;
        int w = width, h = height;
        for (size_t k = 1; k < chain.levels.size(); ++k) {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            expected = linearLevel(expected, w, h, nw, nh);
            EXPECT_TRUE(chain.levels[k] == expected)
                << "level " << k << " (" << nw << " x " << nh << ")";
            w = nw;
            h = nh;
        }
        EXPECT_EQ(w * h, 1);
    }
}

TEST(PictureDecode, AHeaderClaimingTooManyPixelsIsRefusedBeforeDecoding) {
    // The signature and a header chunk only: 9000 x 8000 RGBA would need 288 MB.
    const uint8_t png[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                           13,   'I',  'H', 'D', 'R',  0,    0,    0x23, 0x28, 0, 0,
                           0x1f, 0x40, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    std::string error;
    lv::image::RgbaImage image;
    EXPECT_FALSE(lv::image::decodeRgba(png, sizeof png, &image, &error));
    EXPECT_EQ(error,
              "the picture is 9000 x 8000 pixels, more than the 67108864 a picture may have");
    lv::image::MipChain chain;
    EXPECT_FALSE(lv::image::decodeMipChain(png, sizeof png, &chain, &error));
    EXPECT_NE(error.find("9000 x 8000"), std::string::npos) << error;
}

TEST(PngEncoder, GivesEveryPixelBackIncludingAlphaAndRefusesNoPicture) {
    // A frame-like picture: gradients, a hard edge and varying alpha, odd size.
    const int width = 37, height = 23;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                                     static_cast<uint8_t>(x > 18 ? 255 : 0),
                                     static_cast<uint8_t>((x * y) & 0xFF)});
    const std::vector<uint8_t> png = lv::image::encodePng(width, height, rgba.data());
    ASSERT_GT(png.size(), 8u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    lv::image::RgbaImage back;
    ASSERT_TRUE(lv::image::decodeRgba(png.data(), png.size(), &back));
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_TRUE(back.pixels == rgba);
    EXPECT_TRUE(lv::image::encodePng(0, 5, rgba.data()).empty());
    EXPECT_TRUE(lv::image::encodePng(5, 5, nullptr).empty());
}

}  // namespace
