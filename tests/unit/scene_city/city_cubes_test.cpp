// The cube rain: the table from the C runtime's sequence, the fall by the wall clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "motion/city_motion.h"
#include "platform/crt/crt_random.h"

namespace {

TEST(CityCubes, TableFromTheRuntimeSequence) {
    lv::crt::srand(1);  // the state the show starts from and never changes
    const CityCubes cubes = makeCityCubes();
    struct Case {
        int index;
        float x, y, z;
    };
    const Case cases[] = {{0, -0.9f, 10.87f, -1.6f},
                          {1, -5.0f, 11.89f, -2.6f},
                          {2, 2.8f, 11.78f, 1.2f},
                          {399, 1.6f, 10.13f, 2.4f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(cubes[c.index].x, c.x) << c.index;
        EXPECT_FLOAT_EQ(cubes[c.index].y, c.y) << c.index;
        EXPECT_FLOAT_EQ(cubes[c.index].z, c.z) << c.index;
    }
    float lowest = 100.0f, highest = -100.0f;
    for (const auto& c : cubes) {
        lowest = std::min(lowest, c.y);
        highest = std::max(highest, c.y);
        EXPECT_GE(c.x, -5.0f);
        EXPECT_LE(c.x, 4.9f + 1e-6f);
    }
    EXPECT_FLOAT_EQ(lowest, 9.2f);
    EXPECT_FLOAT_EQ(highest, 12.18f);

    // Exactly 1200 draws: the next number is the sequence's 1201st.
    uint32_t state = 1;
    int expected = 0;
    for (int i = 0; i < 1201; ++i) {
        state = state * 214013u + 2531011u;
        expected = static_cast<int>((state >> 16) & 0x7FFF);
    }
    EXPECT_EQ(lv::crt::rand(), expected);
}

TEST(CityCubes, FallByTheWallClock) {
    struct Case {
        float y;
        uint32_t clock, lastClock;  // ms of wall-clock time
        float expected;
    };
    const Case cases[] = {
        {10.0f, 5000, 5000, 10.0f},  // no time passed
        {10.0f, 6000, 5000, 9.5f},   // 0.5 units a second
        {10.0f, 7000, 5000, 9.0f},
        {1.0f, 7000, 5000, 0.0f},          // down to the ground plane, not below it
        {0.2f, 6000, 5000, 4.0f},          // below 0: from 4.0 again, not from the start height
        {11.5f, 500, 0xFFFFFE0Cu, 11.0f},  // the clock wrapped: 1000 ms passed
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(cityCubeFall(c.y, c.clock, c.lastClock), c.expected)
            << c.y << " " << c.clock << " " << c.lastClock;
}

TEST(CityCubes, PlacementSpinsThenMoves) {
    const lv::math::Vec3 p{1.5f, 3.0f, -2.0f};
    const lv::math::Matrix still = cityCubeWorld(0, p);
    EXPECT_FLOAT_EQ(still.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(still.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(still.m[3][0], 1.5f);
    EXPECT_FLOAT_EQ(still.m[3][1], 3.0f);
    EXPECT_FLOAT_EQ(still.m[3][2], -2.0f);
    // Every angle turns with the spin time; the translation stays the cube's position.
    const lv::math::Matrix spun = cityCubeWorld(1000, p);
    EXPECT_NE(spun.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(spun.m[3][0], 1.5f);
    EXPECT_FLOAT_EQ(spun.m[3][2], -2.0f);
    // Rows of the rotation stay unit length.
    for (int r = 0; r < 3; ++r) {
        const float len =
            spun.m[r][0] * spun.m[r][0] + spun.m[r][1] * spun.m[r][1] + spun.m[r][2] * spun.m[r][2];
        EXPECT_NEAR(len, 1.0f, 1e-5f);
    }
}

}  // namespace
