// The light wall's light map, the place each rod reads in it, and its camera: all derived from
// the show time and the picture alone. Pictures are made in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "scenes/effect_wall.h"

namespace {

// A PNG of width x height whose pixel (x, y) has the colour `colour`(x, y) (bytes r, g, b).
struct Rgb8 {
    uint8_t r, g, b;
};
std::vector<uint8_t> picture(int width, int height, const std::function<Rgb8(int, int)>& colour) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb8 c = colour(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return lv::image::encodePng(width, height, rgba.data());
}

LightMap mapOf(const std::vector<uint8_t>& png) {
    return buildLightMap(png.data(), png.size(), "scroller.png", "/show/scroller.png");
}

// Every pixel a different red, so a wrong place shows as a wrong value.
LightMap numberedMap(int width) {
    return mapOf(picture(width, kWallRows, [width](int x, int y) {
        return Rgb8{uint8_t((y * width + x) % 251), 0, 0};
    }));
}

TEST(WallLightPlace, FollowsTheScrollAndTheRodsPlace) {
    struct Case {
        uint32_t now, start, width;
        int j, i;
        uint32_t column, row;
    };
    const uint32_t s = 195000;  // the window's start
    const Case cases[] = {
        // First frame of the window: q = 0, column (1032 - j) mod W.
        {s, s, 32, 0, 0, 8, 23},         // 1032 mod 32
        {s, s, 32, 31, 0, 9, 23},        // 1001 mod 32
        {s, s, 32, 8, 5, 0, 18},         // (8 - 8 + 1032) mod 32 = 0
        {s, s, 1001, 31, 23, 0, 0},      // the wall's top-left rod on column 0, picture row 0
        {s, s, 1001, 0, 0, 31, 23},      // rod row 0 shows picture row 23
        {s, s, 2000, 17, 12, 1015, 11},  // wider than 1032: no wrap at all
        {s, s, 1, 13, 7, 0, 16},         // one column: every rod shows it
        {s, s, 7, 5, 0, 5, 23},          // 1027 mod 7
        // The picture moves one column every 20 ms.
        {s + 19, s, 32, 0, 0, 8, 23},
        {s + 20, s, 32, 0, 0, 9, 23},
        {s + 40, s, 32, 1, 0, 9, 23},         // a rod shows what its neighbour j - 1 showed before
        {s + 20 * 23, s, 32, 31, 0, 0, 23},   // q mod W below j: the bias keeps it positive
        {s + 640, s, 32, 0, 0, 8, 23},        // 32 columns: a period of 640 ms
        {s + 10283, s, 1001, 0, 0, 545, 23},  // the last row of order 51: q = 514
        // Window at the end of the 32-bit clock.
        {5u, 0xFFFFFFF0u, 32, 0, 0, 9, 23},  // 21 ms after the start through the wrap: q = 1
    };
    for (const Case& c : cases) {
        const LightMapPlace p = wallLightPlace(c.now, c.start, c.width, c.j, c.i);
        EXPECT_EQ(p.column, c.column) << "now " << c.now << " W " << c.width << " j " << c.j;
        EXPECT_EQ(p.row, c.row) << "now " << c.now << " W " << c.width << " i " << c.i;
    }
}

TEST(WallLightPlace, EveryRodReadsInsideThePicture) {
    for (uint32_t width : {1u, 2u, 31u, 32u, 33u, 1000u, 1001u, 1033u, 4096u}) {
        for (uint32_t dt : {0u, 20u, 619u, 20000u, 4000000000u}) {
            for (int a = 0; a < kWallRods; ++a) {
                const LightMapPlace p = wallLightPlace(1000 + dt, 1000, width, a % 32, a / 32);
                ASSERT_LT(p.column, width) << "W " << width << " dt " << dt << " rod " << a;
                ASSERT_LT(p.row, 24u);
            }
        }
    }
}

TEST(WallLightValue, RepeatsEveryTwentyMillisecondsPerPictureColumn) {
    const uint32_t start = 195000;
    for (int width : {32, 45}) {
        const LightMap map = numberedMap(width);
        const uint32_t period = 20u * static_cast<uint32_t>(width);  // 640 ms for 32 columns
        for (uint32_t t : {0u, 13u, 20u, 333u, 5000u}) {
            int differentOneStepLater = 0;
            for (int a = 0; a < kWallRods; ++a) {
                const int j = a % 32, i = a / 32;
                const float v = wallLightValue(map, start + t, start, j, i);
                ASSERT_EQ(v, wallLightValue(map, start + t + period, start, j, i))
                    << "W " << width << " t " << t << " rod " << a;
                differentOneStepLater += v != wallLightValue(map, start + t + 20, start, j, i);
            }
            EXPECT_EQ(differentOneStepLater, kWallRods) << "the picture moves every 20 ms";
        }
    }
}

TEST(WallLightValue, ReadsTheRedByteOverThreeHundred) {
    // Red counts up along the row and down the picture; green and blue are noise.
    auto red = [](int x, int y) {
        return uint8_t(y == 23 && x == 8 ? 255 : (x * 7 + y * 3) % 200);
    };
    const LightMap map = mapOf(picture(32, 24, [&](int x, int y) {
        return Rgb8{red(x, y), uint8_t((x * 37 + y * 91) % 256), uint8_t((x * 53 + y * 17) % 256)};
    }));
    const LightMap other = mapOf(picture(32, 24, [&](int x, int y) {
        return Rgb8{red(x, y), uint8_t(255 - x), uint8_t(y * 10)};
    }));
    ASSERT_EQ(map.width, 32);
    ASSERT_EQ(map.height, 24);
    ASSERT_EQ(map.count, 32 * 24);
    ASSERT_EQ(map.values.size(), 32u * 24u);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(map.values[y * 32 + x], red(x, y)) << x << "," << y;
    EXPECT_EQ(map.values, other.values) << "green and blue never matter";

    // Rod (0, 0) on the first frame reads column 8 of row 23, the one full-red pixel.
    EXPECT_FLOAT_EQ(wallLightValue(map, 500, 500, 0, 0), 0.85f);
    // Rod row 23 shows picture row 0, rod row 0 picture row 23.
    EXPECT_FLOAT_EQ(wallLightValue(map, 500, 500, 0, 23), red(8, 0) / 300.0f);
    EXPECT_FLOAT_EQ(wallLightValue(map, 500, 500, 31, 0), red(9, 23) / 300.0f);
    for (int a = 0; a < kWallRods; ++a) {
        const float v = wallLightValue(map, 900, 500, a % 32, a / 32);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 0.85f);
    }
}

TEST(WallLightMap, AllRowsOfATallPictureAreKeptRowByRowFromTheTop) {
    const LightMap map = mapOf(picture(3, 30, [](int x, int y) {
        return Rgb8{uint8_t(y * 8 + x), 9, 9};
    }));
    ASSERT_EQ(map.count, 90);
    EXPECT_EQ(map.values[0], 0u);
    EXPECT_EQ(map.values[2], 2u);
    EXPECT_EQ(map.values[3], 8u);
    EXPECT_EQ(map.values[89], 29u * 8 + 2);
    // The wall reads rows 0 to 23 only: rod row 0 shows row 23, never the rows below it.
    EXPECT_FLOAT_EQ(wallLightValue(map, 0, 0, 0, 0), (23 * 8 + 1032 % 3) / 300.0f);
}

TEST(WallLightMap, APictureThatDoesNotDecodeLeavesEveryRodDark) {
    const std::vector<std::vector<uint8_t>> broken = {
        {},  // nothing at all
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
        // A PNG signature with its data cut off.
        {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
    };
    for (const std::vector<uint8_t>& bytes : broken) {
        testing::internal::CaptureStdout();
        const LightMap map =
            buildLightMap(bytes.data(), bytes.size(), "scroller.png", "/show/scroller.png");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(testing::internal::RE::FullMatch(
            out, testing::internal::RE("bitmap loading failed! /show/scroller\\.png \\(.+\\)\n")))
            << out;
        EXPECT_EQ(map.width, 0);
        EXPECT_EQ(map.count, 0);
        EXPECT_TRUE(map.values.empty());
        // No division by the zero width and no read of the empty map, whatever the time.
        for (uint32_t t : {0u, 20u, 195000u, 0xFFFFFFFFu})
            for (int a = 0; a < kWallRods; ++a)
                ASSERT_EQ(wallLightValue(map, t, 0, a % 32, a / 32), 0.0f) << t << " rod " << a;
    }
}

TEST(WallLightMap, APictureLessThanTwentyFourRowsHighIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int height : {1, 20, 23}) {
        const std::vector<uint8_t> png = picture(40, height, [](int x, int) {
            return Rgb8{uint8_t(x), 0, 0};
        });
        EXPECT_EXIT(mapOf(png), testing::ExitedWithCode(255),
                    "ERROR: Picture \"scroller.png\" is " + std::to_string(height) +
                        " pixels high, but the light wall reads 24 rows")
            << height;
    }
    // Exactly 24 rows is enough.
    const LightMap map = mapOf(picture(40, 24, [](int x, int) { return Rgb8{uint8_t(x), 0, 0}; }));
    EXPECT_EQ(map.height, 24);
    EXPECT_EQ(map.count, 960);
}

TEST(WallRodWorld, PlacesTheGridInThePlaneXZero) {
    struct Case {
        int j, i;
        float y, z;
    };
    const Case cases[] = {
        {0, 0, -1.2f, -2.4f}, {31, 23, 2.25f, 2.25f}, {16, 8, 0.0f, 0.0f}, {1, 2, -0.9f, -2.25f}};
    for (const Case& c : cases) {
        const lv::math::Matrix m = wallRodWorld(c.j, c.i);
        EXPECT_FLOAT_EQ(m.m[3][0], 0.0f);
        EXPECT_NEAR(m.m[3][1], c.y, 1e-6f) << c.j << "," << c.i;
        EXPECT_NEAR(m.m[3][2], c.z, 1e-6f) << c.j << "," << c.i;
        EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
        EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
        EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
        EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(WallCamera, CirclesFromOnePointSevenRadiansAtATenthOfARadianPerSecond) {
    struct Case {
        uint32_t now, start;
        float angle;
    };
    const Case cases[] = {
        {195000, 195000, 1.7f},  // the window's first frame
        {194000, 195000, 1.7f},  // before the start the camera waits at the start
        {196000, 195000, 1.8f},      {205283, 195000, 2.7283f},
        {100, 0xFFFFFF00u, 1.7356f},  // 356 ms through the clock's wrap
    };
    for (const Case& c : cases) {
        const WallCamera cam = wallCamera(c.now, c.start);
        EXPECT_NEAR(cam.angle, c.angle, 1e-6f) << c.now;
        EXPECT_NEAR(cam.eye.x, std::cos(c.angle) * 1.5f, 1e-5f);
        EXPECT_FLOAT_EQ(cam.eye.y, -0.2f);
        EXPECT_NEAR(cam.eye.z, std::sin(c.angle) * 1.5f, 1e-5f);
        EXPECT_EQ(cam.target.x, 0.0f);
        EXPECT_EQ(cam.target.y, 0.0f);
        EXPECT_EQ(cam.target.z, 0.0f);
        // The view puts the eye at the origin and the wall's middle straight ahead.
        lv::math::Vec4 eye, middle;
        lv::math::vec3Transform(&eye, cam.eye, cam.view);
        lv::math::vec3Transform(&middle, cam.target, cam.view);
        EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
        EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
        EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
        EXPECT_NEAR(middle.x, 0.0f, 1e-5f);
        EXPECT_NEAR(middle.y, 0.0f, 1e-5f);
        EXPECT_NEAR(middle.z, std::sqrt(1.5f * 1.5f + 0.04f), 1e-5f);
    }
    // A quarter-turn field of view, 16:9 whatever the display, near 0.1, far 100.
    const WallCamera cam = wallCamera(0, 0);
    EXPECT_NEAR(cam.projection.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(cam.projection.m[0][0], 9.0f / 16.0f, 1e-6f);
    EXPECT_NEAR(cam.projection.m[2][2], 100.0f / 99.9f, 1e-6f);
    EXPECT_NEAR(cam.projection.m[3][2], -0.1f * 100.0f / 99.9f, 1e-6f);
    EXPECT_EQ(cam.projection.m[2][3], 1.0f);
}

}  // namespace
