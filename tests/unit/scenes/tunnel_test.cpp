// The tunnel's beat decay and camera, derived from the show time alone.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/tunnel_motion.h"

namespace {

void expectMatrixNear(const lv::math::Matrix& actual, const float (&expected)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-6f) << "element " << r << "," << c;
}

TEST(TunnelBeat, FollowsTheLastBeat) {
    struct Case {
        int32_t lastBeat;
        uint32_t now;
        float expected;
    };
    const Case cases[] = {
        {-1000, 0, 0.0f},                             // before code 6 ever occurred
        {-1000, 400, 0.0f},      {1200, 1200, 0.1f},  // a triggering frame
        {1200, 1450, 0.05f},                          // halfway through the decay
        {1200, 1700, 0.0f},                           // 500 ms later
        {1200, 90000, 0.0f},                          // long after
        {266000, 266100, 0.08f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(tunnelBeat(c.lastBeat, c.now), c.expected, 1e-6f)
            << "last beat " << c.lastBeat << " now " << c.now;
    EXPECT_EQ(tunnelBeat(1200, 1200), 0.1f) << "exactly 0.1 on a triggering frame";
}

TEST(TunnelBeat, DecaysLinearly) {
    float previous = tunnelBeat(5000, 5000);
    for (uint32_t dt = 10; dt <= 500; dt += 10) {
        const float beat = tunnelBeat(5000, 5000 + dt);
        EXPECT_NEAR(previous - beat, 10.0f / 5000.0f, 1e-6f) << dt;
        previous = beat;
    }
    EXPECT_EQ(previous, 0.0f);
}

TEST(TunnelCamera, AtTimeZero) {
    const TunnelFrame f = tunnelCamera(0);
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    expectMatrixNear(f.tunnelWorld, identity);
    const float shipment[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2.3f, 0, 0.4f, 1}};
    expectMatrixNear(f.shipmentWorld, shipment);
    EXPECT_FLOAT_EQ(f.up.x, 0.0f);
    EXPECT_FLOAT_EQ(f.up.y, 1.0f);
    EXPECT_FLOAT_EQ(f.up.z, 0.5f);
    EXPECT_FLOAT_EQ(f.eye.x, 1.8f);
    EXPECT_FLOAT_EQ(f.eye.z, 2.0f);
    EXPECT_FLOAT_EQ(f.target.x, 1.7f);
    // Fixed 16:9 projection with a 45 degree field of view, near 0.2, far 100.
    EXPECT_NEAR(f.projection.m[1][1], 1.0f / std::tan(0.78539819f / 2.0f), 1e-5f);
    EXPECT_NEAR(f.projection.m[0][0], f.projection.m[1][1] / 1.7777778f, 1e-5f);
    EXPECT_NEAR(f.projection.m[2][2], 100.0f / (100.0f - 0.2f), 1e-6f);
    EXPECT_NEAR(f.projection.m[3][2], -0.2f * 100.0f / (100.0f - 0.2f), 1e-6f);
}

TEST(TunnelCamera, TurnsRollsAndBobsWithTime) {
    const uint32_t now = 2500;
    const TunnelFrame f = tunnelCamera(now);
    // The tunnel turns by -2.5 rad about y: row 0 is (cos a, 0, -sin a) for a = -2.5.
    EXPECT_NEAR(f.tunnelWorld.m[0][0], std::cos(-2.5f), 1e-6f);
    EXPECT_NEAR(f.tunnelWorld.m[0][2], -std::sin(-2.5f), 1e-6f);
    EXPECT_NEAR(f.up.x, std::sin(2500.0f / 3000.0f), 1e-6f);
    EXPECT_NEAR(f.up.y, std::cos(2500.0f / 3000.0f), 1e-6f);
    EXPECT_NEAR(f.shipmentWorld.m[3][0], 2.3f, 1e-6f);
    EXPECT_NEAR(f.shipmentWorld.m[3][1], 0.2f * std::sin(2500.0f / 1200.0f), 1e-6f);
    EXPECT_NEAR(f.shipmentWorld.m[3][2], 0.4f * std::sin(2.5f) + 0.4f, 1e-6f);
    // The same time always gives the same frame: both draws of a frame agree.
    const TunnelFrame again = tunnelCamera(now);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(f.view.m[r][c], again.view.m[r][c]);
}

}  // namespace
