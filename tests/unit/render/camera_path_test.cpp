// Keyframed Catmull-Rom camera paths: keys, segment ends, before the first key, after the
// duration, one key, and times near the top of the 32-bit range.
#include "motion/camera_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using lv::math::Vec3;

void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The curve straight from its definition, for checking evaluated points between keys.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double s) {
    auto f = [&](double a, double b, double c, double d) {
        const double s2 = s * s, s3 = s2 * s;
        return static_cast<float>(0.5 * ((-s3 + 2 * s2 - s) * a + (3 * s3 - 5 * s2 + 2) * b +
                                         (-3 * s3 + 4 * s2 + s) * c + (s3 - s2) * d));
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y), f(p0.z, p1.z, p2.z, p3.z)};
}

CameraPath fourKeys(uint32_t base = 0) {
    CameraPath path(base + 30000, 4);
    path.setKey(0, base + 0, 0, 0, 0);
    path.setKey(1, base + 2000, 10, 0, 0);
    path.setKey(2, base + 12000, 10, 5, 0);
    path.setKey(3, base + 14000, 0, 5, -3);
    return path;
}

TEST(CameraPath, ConstructionZeroesKeys) {
    CameraPath path(500, 3);
    EXPECT_EQ(path.keyCount, 3u);
    EXPECT_EQ(path.duration, 500u);
    ASSERT_EQ(path.times.size(), 3u);
    ASSERT_EQ(path.points.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(path.times[i], 0u);
        expectNear(path.points[i], {0, 0, 0}, 0.0f);
    }
}

TEST(CameraPath, PassesThroughKeysAndRestsOnTheLastPoint) {
    CameraPath path = fourKeys();
    struct Case {
        uint32_t t;
        Vec3 expected;
    };
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{2000, {10, 0, 0}}, Case{12000, {10, 5, 0}},
                          Case{14000, {0, 5, -3}}, Case{20000, {0, 5, -3}}, Case{30000, {0, 5, -3}},
                          Case{UINT32_MAX, {0, 5, -3}}}) {
        SCOPED_TRACE(c.t);
        path.evaluate(c.t);
        expectNear(path.position, c.expected);
    }
    // Between keys: segment 1 at s = 0.25, neighbours 0 and 3.
    path.evaluate(4500);
    expectNear(path.position,
               catmullRom(path.points[0], path.points[1], path.points[2], path.points[3], 0.25));
    // First segment: the missing left neighbour is the first point itself.
    path.evaluate(500);
    expectNear(path.position,
               catmullRom(path.points[0], path.points[0], path.points[1], path.points[2], 0.25));
    // Last moving segment: the missing right neighbour is the last point.
    path.evaluate(13000);
    expectNear(path.position,
               catmullRom(path.points[1], path.points[2], path.points[3], path.points[3], 0.5));
}

TEST(CameraPath, BeforeTheFirstKeyExtendsTheFirstSegmentBackwards) {
    CameraPath path(10000, 3);
    path.setKey(0, 1000, 0, 0, 0);
    path.setKey(1, 3000, 4, 0, 0);
    path.setKey(2, 5000, 4, 4, 0);
    path.evaluate(0);  // s = 1 - 3000 / 2000 = -0.5
    expectNear(path.position,
               catmullRom(path.points[0], path.points[0], path.points[1], path.points[2], -0.5));
    EXPECT_GT(std::abs(path.position.x) + std::abs(path.position.y), 0.5f)
        << "not clamped to the first point";
}

TEST(CameraPath, DurationBeforeTheLastKeysCutsTheCurveShort) {
    CameraPath path(6000, 5);
    path.setKey(0, 0, 0, 0, 0);
    path.setKey(1, 2000, 1, 0, 0);
    path.setKey(2, 4000, 2, 1, 0);
    path.setKey(3, 8000, 3, 3, 0);
    path.setKey(4, 10000, 9, 9, 9);
    // Just before the duration the curve is in segment 2, shaped by key 3 beyond it.
    path.evaluate(5999);
    expectNear(path.position, catmullRom(path.points[1], path.points[2], path.points[3],
                                         path.points[4], 1999.0 / 4000.0));
    // From the duration on: the last point, a jump from where the curve was.
    path.evaluate(6000);
    expectNear(path.position, {9, 9, 9});
    path.evaluate(7000);
    expectNear(path.position, {9, 9, 9});
}

TEST(CameraPath, OneKeyIsEverywhere) {
    CameraPath path(0, 1);
    path.setKey(0, 0, 1, 2, 3);
    for (uint32_t t : {0u, 1u, 5000u, UINT32_MAX}) {
        path.evaluate(t);
        expectNear(path.position, {1, 2, 3});
    }
    CameraPath later(100000, 1);
    later.setKey(0, 50000, -1, -2, -3);
    later.evaluate(0);
    expectNear(later.position, {-1, -2, -3});
}

TEST(CameraPath, TimesNearTheTopOfThe32BitRangeBehaveLikeAnyOthers) {
    const uint32_t base = UINT32_MAX - 40000;
    CameraPath high = fourKeys(base);
    CameraPath low = fourKeys(0);
    for (uint32_t dt : {0u, 500u, 2000u, 4500u, 12000u, 13000u, 14000u, 29999u}) {
        SCOPED_TRACE(dt);
        high.evaluate(base + dt);
        low.evaluate(dt);
        expectNear(high.position, low.position, 1e-3f);
    }
}

}  // namespace
