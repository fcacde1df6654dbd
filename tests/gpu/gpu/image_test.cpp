// Pictures from image files in memory: PNG round trips through our writer, textures with their
// mip chains, and files that do not decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_access.h"
#include "platform/image/image.h"

namespace {

// 5 x 3 pixels, each channel distinct, alpha varying: a flipped or swizzled decode shows.
std::vector<uint8_t> pattern() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The largest products stay within a byte, so no cast wraps: the last pixel (4, 2) is
            // 200, 200, 213, 135. Rows are pushed from y = 0 down, the order the texture test
            // relies on for its top row.
            rgba.push_back(static_cast<uint8_t>(x * 50));
            rgba.push_back(static_cast<uint8_t>(y * 100));
            rgba.push_back(static_cast<uint8_t>(255 - x * 10 - y));
            rgba.push_back(static_cast<uint8_t>(255 - y * 60));
        }
    }
    return rgba;
}

TEST(Image, PngRoundTripsThroughTheRgbDecoder) {
    const auto rgba = pattern();
    const auto png = lv::image::encodePng(5, 3, rgba.data());
    ASSERT_GT(png.size(), 8u);
    // A PNG signature is eight bytes, 0x89 first and then the letters PNG, so the letter P is at
    // index 1. The size check before it keeps the index in range.
    EXPECT_EQ(png[1], 'P');
    lv::image::RgbImage image;
    std::string error;
    ASSERT_TRUE(lv::image::decodeRgb(png.data(), png.size(), &image, &error)) << error;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    ASSERT_EQ(image.pixels.size(), 5u * 3 * 3);
    // The source steps four bytes a pixel and the decoded picture three. Colours must match
    // exactly even where alpha is only 135, so a decode that multiplied by alpha would fail here.
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(image.pixels[i * 3 + 0], rgba[i * 4 + 0]) << i;
        EXPECT_EQ(image.pixels[i * 3 + 1], rgba[i * 4 + 1]) << i;
        EXPECT_EQ(image.pixels[i * 3 + 2], rgba[i * 4 + 2]) << i;
    }
}

TEST(Image, WritePngWritesAFileThatDecodes) {
    const auto rgba = pattern();
    const std::string path = ::testing::TempDir() + "image_test_write.png";
    ASSERT_TRUE(lv::image::writePng(path, 5, 3, rgba.data()));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // Removed before the assertions that follow, so a failed decode leaves no file behind.
    std::remove(path.c_str());
    lv::image::RgbImage image;
    ASSERT_TRUE(lv::image::decodeRgb(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(image.width, 5);
    // The last pixel is number 14: its red is byte 42 of the RGB data and byte 56 of the RGBA
    // data, 200 in both.
    EXPECT_EQ(image.pixels[(2 * 5 + 4) * 3], rgba[(2 * 5 + 4) * 4]);
    EXPECT_FALSE(lv::image::writePng(path, 0, 3, rgba.data()));
}

TEST(Image, UndecodableDataGivesAReasonAndNoPicture) {
    const char garbage[] = "definitely not an image";
    lv::image::RgbImage image;
    std::string error;
    EXPECT_FALSE(lv::image::decodeRgb(garbage, sizeof garbage, &image, &error));
    EXPECT_FALSE(error.empty());
    // Emptied so that the next check cannot pass on the previous call's message.
    error.clear();
    EXPECT_FALSE(lv::image::decodeRgb(nullptr, 0, &image, &error));
    EXPECT_FALSE(error.empty());

    // A PNG cut short does not decode either.
    const auto rgba = pattern();
    const auto png = lv::image::encodePng(5, 3, rgba.data());
    EXPECT_FALSE(lv::image::decodeRgb(png.data(), png.size() / 2, &image));
}

TEST(Image, TextureIsRgba8TopRowFirstWithAFullChain) {
    std::string error;
    auto device = lv::gpu::Device::createHeadless(16, 16, &error);
    ASSERT_NE(device, nullptr) << error;
    const auto rgba = pattern();
    const auto png = lv::image::encodePng(5, 3, rgba.data());
    auto texture =
        lv::image::createTextureFromFileInMemory(*device, png.data(), png.size(), &error);
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->width(), 5);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->levels(), 3);  // 5x3, 2x1, 1x1
    EXPECT_EQ(texture->format(), lv::gpu::Format::RGBA8);
    // Four floats a texel, 60 in all, in the same order as the source bytes; a texture stored
    // bottom row first would differ already at component 1.
    const auto texels = lv::gpu::gl::readTextureLevel0(texture.get());
    ASSERT_EQ(texels.size(), rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        // One step of an 8-bit channel is about 0.0039, so this tolerance absorbs float rounding
        // but not a byte that is off by one.
        ASSERT_NEAR(texels[i], rgba[i] / 255.0f, 1e-4) << "component " << i;
    }

    error.clear();
    // It opens with the first four signature bytes and then departs from them. The hex escape ends
    // at P, which is not a hex digit.
    const char garbage[] = "\x89PNG but not really";
    EXPECT_EQ(lv::image::createTextureFromFileInMemory(*device, garbage, sizeof garbage, &error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
