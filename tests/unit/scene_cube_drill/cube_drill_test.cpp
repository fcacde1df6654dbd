// The CubeDrill scene's orbits as functions of show time and order, and the torus knot it
// draws: a closed, round tube that none of the orbits ever sees from inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cube_drill/torus_knot.h"
#include "kit/mesh_checks.h"
#include "motion/cube_drill_motion.h"

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// p * M in the row-vector convention.
lv::math::Vec3 transformPoint(const lv::math::Matrix& m, XVec3 p) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

float distance(XVec3 a, XVec3 b) {
    return std::sqrt(dot(a - b, a - b));
}

TEST(CubeDrillCamera, PresetAndDirectionFollowTheOrder) {
    struct Case {
        int32_t order;
        int preset;
        bool reversed;
        float msPerRadian, radius, height;  // the preset's orbit
    };
    const Case cases[] = {
        {-3, 0, true, 4900.0f, 0.2f, 3.0f},  // (-20) % 2 == 0
        {0, 0, false, 4900.0f, 0.2f, 3.0f},  // before the scene: preset 0, direction by parity
        {15, 0, true, 4900.0f, 0.2f, 3.0f},
        {16, 0, false, 4900.0f, 0.2f, 3.0f},
        {17, 0, true, 4900.0f, 0.2f, 3.0f},
        {18, 1, false, 4200.0f, 3.5f, -2.5f},
        {19, 2, true, 4500.0f, -2.0f, 2.7f},
        {20, 3, false, 4200.0f, 1.5f, 2.9f},
        {21, 4, true, 4600.0f, 0.8f, -4.0f},
        {22, 5, false, 3500.0f, 0.5f, 2.8f},
        {23, 6, true, 4200.0f, 0.2f, -0.5f},
        {24, 7, false, 6000.0f, -0.3f, -3.2f},
        {25, 0, true, 4900.0f, 0.2f, 3.0f},  // wraps round, reversed like 17
        {26, 1, false, 4200.0f, 3.5f, -2.5f},
        {1000, 7, false, 6000.0f, -0.3f, -3.2f},  // 983 % 8 == 7, odd
        {1001, 0, true, 4900.0f, 0.2f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order);
        EXPECT_EQ(cubeDrillPreset(c.order), c.preset);
        EXPECT_EQ(cubeDrillReversed(c.order), c.reversed);

        // At show time 0 the eye stands at (radius, height, 0), a negative radius included.
        const CubeDrillFrame start = cubeDrillCamera(0, c.order);
        EXPECT_FLOAT_EQ(start.eye.x, c.radius);
        EXPECT_FLOAT_EQ(start.eye.y, c.height);
        EXPECT_FLOAT_EQ(start.eye.z, 0.0f);
        EXPECT_FLOAT_EQ(start.target.x, 0.0f);
        EXPECT_FLOAT_EQ(start.target.y, 0.0f);
        EXPECT_FLOAT_EQ(start.target.z, 0.0f);

        // A quarter turn later the eye has gone to -z when reversed, to +z otherwise.
        const uint32_t quarter = static_cast<uint32_t>(std::lround(c.msPerRadian * kHalfPi));
        const CubeDrillFrame later = cubeDrillCamera(quarter, c.order);
        EXPECT_NEAR(later.eye.x, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(later.eye.y, c.height);
        EXPECT_NEAR(later.eye.z, (c.reversed ? -1.0f : 1.0f) * c.radius, 1e-3f);
    }
}

TEST(CubeDrillCamera, KnotTurnsAboutZAndTheProjectionIsFixed) {
    const CubeDrillFrame start = cubeDrillCamera(0, 20);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(start.world.m[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;

    // One radian per 8000 ms, whatever the order: a quarter turn takes x to y.
    for (int32_t order : {17, 22}) {
        const CubeDrillFrame f = cubeDrillCamera(12566, order);
        EXPECT_NEAR(f.world.m[0][0], 0.0f, 1e-4f);
        EXPECT_NEAR(f.world.m[0][1], 1.0f, 1e-4f);
        EXPECT_NEAR(f.world.m[1][0], -1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(f.world.m[2][2], 1.0f);
    }

    // 45 degrees vertically, 16:9, near 0.5, far 100.
    const lv::math::Matrix& p = start.projection;
    EXPECT_NEAR(p.m[1][1], 1.0f / std::tan(0.78539819f / 2.0f), 1e-5f);
    EXPECT_NEAR(p.m[0][0], p.m[1][1] / 1.7777778f, 1e-5f);
    EXPECT_NEAR(p.m[2][2], 100.0f / (100.0f - 0.5f), 1e-6f);
    EXPECT_NEAR(p.m[3][2], -0.5f * 100.0f / (100.0f - 0.5f), 1e-6f);

    // The eye looks at the centre: the origin lies on the view axis in front of it.
    const CubeDrillFrame f = cubeDrillCamera(54321, 19);
    const lv::math::Vec3 centre = transformPoint(f.view, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    EXPECT_GT(centre.z, 0.5f);
}

TEST(CubeDrillKnot, IsAClosedRoundTubeWithNormalsAwayFromItsCurve) {
    const cubedrill::TorusKnotShape& shape = cubedrill::kTorusKnot;
    const MeshBuilder mesh = cubedrill::buildTorusKnot();
    const kit::MeshReport report = kit::checkMesh(mesh);
    SCOPED_TRACE(report.describe());
    EXPECT_TRUE(report.closed());
    EXPECT_EQ(report.misorientedEdges, 0u);
    EXPECT_EQ(report.degenerateFaces, 0u);
    EXPECT_EQ(report.facesAgainstNormals, 0u);
    EXPECT_EQ(report.badNormals, 0u);
    EXPECT_EQ(mesh.materials().size(), 1u);
    EXPECT_LE(mesh.faceCount(), 60000u) << "a few tens of thousands of triangles at most";

    // Every vertex lies one tube radius from the curve, its normal of unit length pointing
    // straight away from the nearest point of the curve.
    const std::vector<XVec3> curve = cubedrill::torusKnotCurve(shape);
    const auto& positions = mesh.positions();
    const auto& normals = mesh.normals();
    ASSERT_EQ(positions.size(), normals.size());
    size_t bad = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        XVec3 nearest = curve[0];
        for (const XVec3& c : curve)
            if (distance(c, positions[i]) < distance(nearest, positions[i]))
                nearest = c;
        const XVec3 out = positions[i] - nearest;
        const float length = std::sqrt(dot(normals[i], normals[i]));
        const bool ok = std::abs(distance(positions[i], nearest) - shape.tubeRadius) < 1e-3f &&
                        std::abs(length - 1.0f) < 1e-4f && dot(normalize(out), normals[i]) > 0.999f;
        if (!ok && bad++ < 5)
            ADD_FAILURE() << "vertex " << i << " at " << positions[i].x << "," << positions[i].y
                          << "," << positions[i].z;
    }
    EXPECT_EQ(bad, 0u);

    // The tube never passes through itself: strands far apart along the curve stay more than
    // a tube's width apart.
    const size_t n = curve.size();
    float closest = 1e9f;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const size_t along = std::min(j - i, n - (j - i));
            if (along * 8 * static_cast<size_t>(shape.q) > n)  // beyond an eighth of a winding
                closest = std::min(closest, distance(curve[i], curve[j]));
        }
    EXPECT_GT(closest, 2.0f * shape.tubeRadius + 0.1f);
}

TEST(CubeDrillKnot, TheKeptCubeIsAClosedSolidToo) {
    const MeshBuilder cube = cubedrill::buildChamferedCube();
    const kit::MeshReport report = kit::checkMesh(cube);
    EXPECT_TRUE(report.closed()) << report.describe();
    EXPECT_EQ(report.facesAgainstNormals, 0u) << report.describe();
}

// Distance from a view-space point to the box in front of the eye that holds everything the
// near plane would cut: depth 0 to the near plane, as wide and high as the picture is there.
float clearanceOfNearBox(lv::math::Vec3 p) {
    const float halfHeight = kCubeDrillNear * std::tan(kCubeDrillFovY / 2.0f);
    const float halfWidth = halfHeight * 16.0f / 9.0f;
    const float dx = std::max(std::abs(p.x) - halfWidth, 0.0f);
    const float dy = std::max(std::abs(p.y) - halfHeight, 0.0f);
    const float dz = std::max({-p.z, p.z - kCubeDrillNear, 0.0f});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(CubeDrillKnot, NoOrbitCutsTheTubeOpen) {
    // Over the whole length of the show every orbit meets the knot at many turns of both, and
    // the tube stays clear of the eye and of the near plane, with some room to spare.
    const cubedrill::TorusKnotShape& shape = cubedrill::kTorusKnot;
    const std::vector<XVec3> curve = cubedrill::torusKnotCurve(shape);
    for (int32_t order = 17; order <= 24; ++order) {
        float worst = 1e9f;
        float nearestSurface = 1e9f;  // depth of the closest tube surface in the picture
        for (uint32_t now = 0; now < 267000; now += 97) {
            const CubeDrillFrame f = cubeDrillCamera(now, order);
            lv::math::Matrix worldView;
            lv::math::matrixMultiply(&worldView, f.world, f.view);
            for (size_t i = 0; i < curve.size(); i += 2) {
                const lv::math::Vec3 v = transformPoint(worldView, curve[i]);
                worst = std::min(worst, clearanceOfNearBox(v) - shape.tubeRadius);
                // The closest tube surface in the picture: this point's sphere of the tube's
                // radius reaches into the view's pyramid.
                const float halfHeight = std::tan(kCubeDrillFovY / 2.0f);
                if (v.z > 0.0f &&
                    std::abs(v.x) - shape.tubeRadius < v.z * halfHeight * 16.0f / 9.0f &&
                    std::abs(v.y) - shape.tubeRadius < v.z * halfHeight)
                    nearestSurface = std::min(nearestSurface, v.z - shape.tubeRadius);
            }
        }
        EXPECT_GT(worst, 0.05f) << "order " << order;

        // Round at 1280 x 720 even from the closest view: the true surface bulges less than a
        // pixel beyond a side of the tube's polygon or a step along the curve.
        const float pixelsPerUnit =
            720.0f / (2.0f * nearestSurface * std::tan(kCubeDrillFovY / 2.0f));
        const float aroundSag =
            shape.tubeRadius * (1.0f - std::cos(std::numbers::pi_v<float> / shape.sides));
        EXPECT_LT(aroundSag * pixelsPerUnit, 1.0f)
            << "order " << order << ", closest surface " << nearestSurface;
        float alongSag = 0.0f;
        for (int i = 0; i < shape.rings; ++i) {
            const float t0 = 2.0f * std::numbers::pi_v<float> * i / shape.rings;
            const float t1 = 2.0f * std::numbers::pi_v<float> * (i + 1) / shape.rings;
            const XVec3 chordMid =
                (cubedrill::torusKnotPoint(shape, t0) + cubedrill::torusKnotPoint(shape, t1)) *
                0.5f;
            alongSag = std::max(
                alongSag, distance(chordMid, cubedrill::torusKnotPoint(shape, 0.5f * (t0 + t1))));
        }
        EXPECT_LT(alongSag * pixelsPerUnit, 1.0f) << "order " << order;
    }
}

}  // namespace
