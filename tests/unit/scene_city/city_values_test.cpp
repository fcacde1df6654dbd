// The city's camera and the values it hands its effect, as functions of (now, order, row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/beat_decay.h"
#include "motion/city_motion.h"

namespace {

using lv::math::Vec3;

void expectVec(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST(CityCamera, OpeningPathsInOrdersZeroAndOne) {
    struct Case {
        uint32_t now;
        int32_t order, row;
        Vec3 eye, target;
    };
    const Case cases[] = {
        {0, 0, 0, {0, 0.2f, -2.0f}, {0, -0.1f, -2.0f}},
        {2000, 0, 68, {0, 0.2f, -1.8f}, {0, 0, -2.0f}},
        {12000, 1, 153, {0, 1.0f, 2.0f}, {0, 0, -1.0f}},
        {14999, 1, 255, {0, 1.0f, 2.0f}, {0, 0, -1.0f}},  // resting on the last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const CityView v = cityCameraAt(c.now, c.order, c.row);
        expectVec(v.eye, c.eye, "eye");
        expectVec(v.target, c.target, "target");
    }
    // In between the eye runs down the avenue along x = 0 at street level: the first segment,
    // whose left neighbour is its own first key, first swings back a little and dips; the
    // one between the two equal last keys overshoots them before it settles.
    float lowest = 1.0f, first = 0.0f;
    for (uint32_t now = 0; now < 15000; now += 250) {
        const CityView v = cityCameraAt(now, now < 7500 ? 0 : 1, 0);
        EXPECT_EQ(v.eye.x, 0.0f) << now;
        EXPECT_GT(v.eye.z, -2.2f) << now;
        EXPECT_LT(v.eye.z, 2.3f) << now;  // and overshoots the resting point
        lowest = std::min(lowest, v.eye.y);
        first = now == 1000 ? v.eye.y : first;
    }
    EXPECT_NEAR(first, 0.15f, 1e-5f);  // halfway through the first segment
    EXPECT_GT(lowest, 0.1f);
}

TEST(CityCamera, OrbitsByOrder) {
    struct Case {
        uint32_t now;
        int32_t order, row;
        float radius;  // of the eye about the vertical axis
        float height;
        float angle;  // of the eye, radians
        Vec3 target;
    };
    const float p52 = 8000.0f - 2930.0f * 0.5f;  // 2930 ms into order 52
    const Case cases[] = {
        {22500, 4, 0, 0.0f, 0.7f, 0.0f, {0, -1, 0}},  // straight above the target
        {22617, 4, 4, 2.6f, 0.7f, 22617 / 8000.0f, {0, -1, 0}},
        {22734, 4, 8, 5.2f, 0.7f, 22734 / 8000.0f, {0, -1, 0}},
        {37500, 8, 0, 5.2f, 0.7f, 37500 / 8000.0f, {0, -1, 0}},
        {31172, 6, 40, 5.2f, 0.2f, -31172 / 8000.0f, {0, 0, 0}},  // the other way round
        {34921, 7, 40, 5.2f, 0.2f, -34921 / 8000.0f, {0, 0, 0}},
        {49921, 11, 40, 0.1f, 2.7f, 49921 / 8000.0f, {0, 0, 0}},
        {53671, 12, 40, 0.1f, 2.7f, 53671 / 8000.0f, {0, 0, 0}},
        {205312, 52, 0, 5.2f, 0.7f, 205312 / 8000.0f, {0, -1, 0}},
        {208242, 52, 100, 5.2f, 0.7f, 208242 / p52, {0, -1, 0}},
        {209062, 52, 128, 5.2f, 0.7f, 209062 / (8000.0f - 3750 * 0.5f), {0, -1, 0}},
        {209092, 52, 129, 0.2f, 2.7f, 209092 / (8000.0f - 3780 * 0.5f), {0, 0, 0}},
        {211171, 52, 200, 0.2f, 2.7f, 211171 / (8000.0f - 5859 * 0.5f), {0, 0, 0}},
        {218408, 52, 447, 0.2f, 2.7f, 218408 / (8000.0f - 13096 * 0.5f), {0, 0, 0}},
        {218437, 52, 448, 5.2f, 0.7f, 218437 / 8000.0f, {0, -1, 0}},
        {262734, 64, 40, 5.2f, 0.7f, 262734 / 8000.0f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order << " row " << c.row);
        const CityView v = cityCameraAt(c.now, c.order, c.row);
        EXPECT_NEAR(std::hypot(v.eye.x, v.eye.z), c.radius, 1e-5f);
        EXPECT_FLOAT_EQ(v.eye.y, c.height);
        if (c.radius > 0.0f) {
            EXPECT_NEAR(v.eye.x, std::cos(c.angle) * c.radius, 2e-4f);
            EXPECT_NEAR(v.eye.z, std::sin(c.angle) * c.radius, 2e-4f);
        }
        expectVec(v.target, c.target, "target");
        // The world is the identity and the projection the fixed 16:9 one, near 0.01.
        EXPECT_EQ(v.world.m[0][0], 1.0f);
        EXPECT_EQ(v.world.m[3][0], 0.0f);
        EXPECT_NEAR(v.projection.m[1][1], 1.0f, 1e-6f);
        EXPECT_NEAR(v.projection.m[0][0], 9.0f / 16.0f, 1e-6f);
        EXPECT_NEAR(v.projection.m[3][2], -0.01f * 100.0f / (100.0f - 0.01f), 1e-7f);
    }
}

TEST(CityCamera, PeriodAndRadius) {
    EXPECT_EQ(cityOrbitPeriod(100000, 8, 0), 8000.0f);
    EXPECT_EQ(cityOrbitPeriod(205312, 52, 0), 8000.0f);
    EXPECT_EQ(cityOrbitPeriod(207312, 52, 68), 7000.0f);
    EXPECT_EQ(cityOrbitPeriod(218437, 52, 448), 8000.0f);       // back to 8000 from row 448
    EXPECT_EQ(cityOrbitPeriod(205312 + 30000, 52, 300), 1.0f);  // never below 1
    EXPECT_EQ(cityOrbitPeriod(205000, 52, 0), 8156.0f);         // a signed difference
    EXPECT_EQ(cityOrbitPeriod(220312, 53, 0), 8000.0f);
    for (int row = 0; row < 8; ++row) EXPECT_FLOAT_EQ(cityOrbitRadius(4, row), row * 0.65f);
    EXPECT_FLOAT_EQ(cityOrbitRadius(4, 7), 4.55f);
    EXPECT_EQ(cityOrbitRadius(4, 8), 5.2f);
    EXPECT_EQ(cityOrbitRadius(5, 0), 5.2f);
}

TEST(CityValues, LightAttenuation) {
    struct Case {
        int32_t order, row;
        float expected;
    };
    const Case cases[] = {{0, 0, 0.0f},   {3, 127, 0.0f},  {4, 0, 1.0f},  {16, 63, 1.0f},
                          {52, 0, 0.0f},  {52, 511, 0.0f}, {53, 0, 1.0f}, {60, 0, 1.0f},
                          {60, 64, 1.0f}, {60, 65, 0.0f},  {61, 0, 0.0f}, {65, 100, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(cityLightAttenuation(c.order, c.row), c.expected)
            << "order " << c.order << " row " << c.row;
}

TEST(CityValues, MultiplierFallsThroughOrderSixtyFive) {
    const float expected[] = {1.0f, 0.8f, 0.6f, 0.5f, 0.5f};
    for (int row = 0; row < 5; ++row)
        EXPECT_FLOAT_EQ(cityMultiplier(65, row), expected[row]) << row;
    EXPECT_EQ(cityMultiplier(65, 111), 0.5f);
    EXPECT_EQ(cityMultiplier(64, 63), 1.0f);
    EXPECT_EQ(cityMultiplier(0, 3), 1.0f);
}

TEST(CityValues, RaysAndCubes) {
    struct Case {
        int32_t order, row;
        bool rays, cubes;
    };
    const Case cases[] = {{8, 0, false, false},   {52, 500, false, false}, {53, 0, true, false},
                          {58, 127, true, false}, {59, 0, true, true},     {60, 63, true, true},
                          {60, 64, false, true},  {61, 0, false, true},    {65, 111, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(cityDrawsRays(c.order, c.row), c.rays) << c.order << "/" << c.row;
        EXPECT_EQ(cityDrawsCubes(c.order), c.cubes) << c.order;
    }
}

TEST(CityValues, SweepFollowsTheBeats) {
    struct Case {
        int32_t lastPosition, lastWidth;
        uint32_t now;
        float sweep, position;
    };
    const Case cases[] = {
        {-1000, -1000, 0, 0.1f, 0.0f},  // before any code
        {-1000, -1000, 400, 0.1f, 0.0f},    {-1000, -1000, 90000, 0.1f, 0.0f},
        {22500, -1000, 22500, 0.1f, 12.5f},  // a kick on this frame
        {22500, -1000, 22750, 0.1f, 6.25f}, {22500, -1000, 23000, 0.1f, 0.0f},  // 500 ms later
        {22500, 22500, 22500, 0.6f, 12.5f},  // kick and clap together
        {-1000, 27000, 27000, 0.6f, 0.0f},  {-1000, 27000, 27050, 0.35f, 0.0f},
        {-1000, 27000, 27100, 0.1f, 0.0f},  // 100 ms later
        {-1000, 27000, 27400, 0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        const CitySweep s = citySweep(c.lastPosition, c.lastWidth, c.now);
        EXPECT_FLOAT_EQ(s.radialSweep, c.sweep) << c.now;
        EXPECT_FLOAT_EQ(s.radialSweepPosition, c.position) << c.now;
    }
    const SweepHits fresh;  // what a new scene starts from
    EXPECT_EQ(fresh.kick, -1000);
    EXPECT_EQ(fresh.clap, -1000);
}

}  // namespace
