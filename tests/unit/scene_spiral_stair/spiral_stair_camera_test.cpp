// The stair's camera, derived from the show time alone: it turns about the Z axis once every
// 2 pi x 8 s, always looking straight out from the axis, and the stair never moves.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "motion/spiral_stair_motion.h"
#include "platform/math/math3d.h"

namespace {

using lv::math::Vec3;
using lv::math::Vec4;

Vec4 transform(const Vec3& p, const lv::math::Matrix& m) {
    Vec4 out;
    lv::math::vec3Transform(&out, p, m);
    return out;
}

TEST(SpiralStairCamera, TurnsAboutTheAxis) {
    struct Case {
        uint32_t now;  // ms of show time
        Vec3 eye;
        Vec3 target;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {0, {0.6f, 0.0f, -0.8f}, {2.5f, 0.0f, 0.0f}},
        // 4000 pi ms: a quarter turn (the clock counts whole milliseconds, 12566 ms).
        {12566, {0.0f, 0.6f, -0.8f}, {0.0f, 2.5f, 0.0f}},
        {6283, {0.6f * r, 0.6f * r, -0.8f}, {2.5f * r, 2.5f * r, 0.0f}},  // an eighth
        {25133, {-0.6f, 0.0f, -0.8f}, {-2.5f, 0.0f, 0.0f}},               // half a turn
        {50265, {0.6f, 0.0f, -0.8f}, {2.5f, 0.0f, 0.0f}},                 // a whole turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("now = " + std::to_string(c.now) + " ms");
        const SpiralStairFrame f = spiralStairCamera(c.now);
        EXPECT_NEAR(f.eye.x, c.eye.x, 1e-4f);
        EXPECT_NEAR(f.eye.y, c.eye.y, 1e-4f);
        EXPECT_FLOAT_EQ(f.eye.z, c.eye.z);
        // The whole-millisecond clock leaves the angle up to 0.5 / 8000 rad off.
        EXPECT_NEAR(f.target.x, c.target.x, 2.5f * 0.5f / 8000.0f + 1e-5f);
        EXPECT_NEAR(f.target.y, c.target.y, 2.5f * 0.5f / 8000.0f + 1e-5f);
        EXPECT_FLOAT_EQ(f.target.z, c.target.z);
    }
    // At time 0 the angle is exactly 0.
    const SpiralStairFrame start = spiralStairCamera(0);
    EXPECT_EQ(start.eye.x, 0.6f);
    EXPECT_EQ(start.eye.y, 0.0f);
    EXPECT_EQ(start.target.x, 2.5f);
    EXPECT_EQ(start.target.y, 0.0f);
}

TEST(SpiralStairCamera, AngleIsTheShowTimeOver8000) {
    // Across the scene's window and far beyond it: the angle follows the absolute show time,
    // eye and target lie on one ray from the axis, and the view puts the eye at the origin
    // looking along +z at the target.
    for (uint32_t now : {1u, 999u, 99375u, 103125u, 108749u, 266999u, 4000000000u}) {
        SCOPED_TRACE("now = " + std::to_string(now) + " ms");
        const SpiralStairFrame f = spiralStairCamera(now);
        const float theta = static_cast<float>(now / 8000.0);
        EXPECT_FLOAT_EQ(f.eye.x, 0.6f * std::cos(theta));
        EXPECT_FLOAT_EQ(f.eye.y, 0.6f * std::sin(theta));
        EXPECT_FLOAT_EQ(f.target.x, 2.5f * std::cos(theta));
        EXPECT_FLOAT_EQ(f.target.y, 2.5f * std::sin(theta));
        EXPECT_NEAR(f.eye.x * f.target.y - f.eye.y * f.target.x, 0.0f, 1e-5f) << "same ray";
        EXPECT_GT(f.eye.x * f.target.x + f.eye.y * f.target.y, 0.0f) << "looking outward";

        const Vec4 eye = transform(f.eye, f.view);
        EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
        EXPECT_NEAR(eye.y, 0.0f, 1e-5f);
        EXPECT_NEAR(eye.z, 0.0f, 1e-5f);
        const Vec4 target = transform(f.target, f.view);
        const float distance = std::hypot(1.9f, 0.8f);
        EXPECT_NEAR(target.x, 0.0f, 1e-5f);
        EXPECT_NEAR(target.y, 0.0f, 1e-5f);
        EXPECT_NEAR(target.z, distance, 1e-5f);
        // Up is +y: the world's +y never points down the picture (it is never behind the
        // camera's own up).
        EXPECT_GE(f.view.m[1][1], 0.0f);
    }
}

TEST(SpiralStairCamera, StairNeverMovesAndProjectionIsFixed) {
    for (uint32_t now : {0u, 12566u, 99375u, 105000u, 108749u}) {
        SCOPED_TRACE("now = " + std::to_string(now) + " ms");
        const SpiralStairFrame f = spiralStairCamera(now);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(f.world.m[r][c], r == c ? 1.0f : 0.0f);
        // 45 degree vertical field of view, 16:9, near 0.5, far 100.
        const float yScale = 1.0f / std::tan(std::numbers::pi_v<float> / 8.0f);
        EXPECT_NEAR(f.projection.m[1][1], yScale, 1e-5f);
        EXPECT_NEAR(f.projection.m[0][0], yScale / (16.0f / 9.0f), 1e-5f);
        EXPECT_NEAR(f.projection.m[2][2], 100.0f / 99.5f, 1e-6f);
        EXPECT_NEAR(f.projection.m[3][2], -0.5f * 100.0f / 99.5f, 1e-6f);
        EXPECT_EQ(f.projection.m[2][3], 1.0f);
    }
}

}  // namespace
