// Matrices and curves against values worked by hand (left-handed, row vectors: v' = v * M).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/math/math3d.h"

namespace {

using namespace lv::math;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr float kTolerance = 1e-5f;

Vec4 transform(const Vec3& v, const Matrix& m) {
    Vec4 out;
    vec3Transform(&out, v, m);
    return out;
}

void expectVec4(const Vec4& got, float x, float y, float z, float w) {
    EXPECT_NEAR(got.x, x, kTolerance);
    EXPECT_NEAR(got.y, y, kTolerance);
    EXPECT_NEAR(got.z, z, kTolerance);
    EXPECT_NEAR(got.w, w, kTolerance);
}

void expectMatrix(const Matrix& got, const float (&expected)[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got.m[r][c], expected[r][c], kTolerance) << "m[" << r << "][" << c << "]";
        }
    }
}

TEST(Math3d, LookAtFromTheSideIsLeftHanded) {
    // Eye on +x looking at the origin: forward is -x, and with y up the viewer's right is +z.
    Matrix view;
    EXPECT_EQ(matrixLookAtLH(&view, {3, 0, 0}, {0, 0, 0}, {0, 1, 0}), &view);
    expectMatrix(view, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 3, 1}});
    expectVec4(transform({0, 0, 1}, view), 1, 0, 3, 1);  // right of the view, 3 ahead
    expectVec4(transform({0, 2, 0}, view), 0, 2, 3, 1);  // above
    expectVec4(transform({3, 0, 0}, view), 0, 0, 0, 1);  // the eye itself
}

TEST(Math3d, LookAtWithAnOffsetEye) {
    Matrix view;
    matrixLookAtLH(&view, {1, 2, -5}, {1, 2, 0}, {0, 1, 0});
    expectMatrix(view, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, 5, 1}});
}

TEST(Math3d, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
    Matrix proj;
    matrixPerspectiveFovLH(&proj, kHalfPi, 2.0f, 1.0f, 3.0f);  // yScale 1, xScale 0.5
    expectMatrix(proj, {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0}});
    expectVec4(transform({0, 0, 1}, proj), 0, 0, 0, 1);     // near plane: z/w = 0
    expectVec4(transform({0, 0, 3}, proj), 0, 0, 3, 3);     // far plane: z/w = 1
    expectVec4(transform({2, 1, 2}, proj), 1, 1, 1.5f, 2);  // x/w = y/w = 0.5
}

TEST(Math3d, RotationsTurnTheAxesTheLeftHandedWay) {
    struct Case {
        const char* name;
        Matrix* (*rotate)(Matrix*, float);
        Vec3 in;
        Vec4 out;
    };
    const Case cases[] = {
        {"x: y to z", matrixRotationX, {0, 1, 0}, {0, 0, 1, 1}},
        {"x: z to -y", matrixRotationX, {0, 0, 1}, {0, -1, 0, 1}},
        {"y: x to -z", matrixRotationY, {1, 0, 0}, {0, 0, -1, 1}},
        {"y: z to x", matrixRotationY, {0, 0, 1}, {1, 0, 0, 1}},
        {"z: x to y", matrixRotationZ, {1, 0, 0}, {0, 1, 0, 1}},
        {"z: y to -x", matrixRotationZ, {0, 1, 0}, {-1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m;
        c.rotate(&m, kHalfPi);
        expectVec4(transform(c.in, m), c.out.x, c.out.y, c.out.z, c.out.w);
    }
    Matrix y;
    matrixRotationY(&y, 0.3f);
    EXPECT_NEAR(y.m[0][0], std::cos(0.3f), kTolerance);
    EXPECT_NEAR(y.m[0][2], -std::sin(0.3f), kTolerance);
    EXPECT_NEAR(y.m[2][0], std::sin(0.3f), kTolerance);
    EXPECT_NEAR(y.m[3][3], 1.0f, kTolerance);
}

TEST(Math3d, YawPitchRollAppliesRollThenPitchThenYaw) {
    Matrix m;
    // Pitch then yaw: y -> z (pitch) -> x (yaw). The other order would leave y -> z.
    matrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, 0.0f);
    expectVec4(transform({0, 1, 0}, m), 1, 0, 0, 1);
    // Roll then yaw: x -> y (roll) -> y (yaw). The other order gives x -> -z.
    matrixRotationYawPitchRoll(&m, kHalfPi, 0.0f, kHalfPi);
    expectVec4(transform({1, 0, 0}, m), 0, 1, 0, 1);
    // Roll then pitch: x -> y (roll) -> z (pitch).
    matrixRotationYawPitchRoll(&m, 0.0f, kHalfPi, kHalfPi);
    expectVec4(transform({1, 0, 0}, m), 0, 0, 1, 1);
}

TEST(Math3d, ScalingTranslationAndMultiplyOrder) {
    Matrix s;
    Matrix t;
    matrixScaling(&s, 2, 3, 4);
    matrixTranslation(&t, 10, 20, 30);
    expectVec4(transform({1, 1, 1}, s), 2, 3, 4, 1);
    expectVec4(transform({1, 1, 1}, t), 11, 21, 31, 1);
    EXPECT_FLOAT_EQ(t.m[3][0], 10.0f);  // translation lives in row 3

    Matrix st;
    Matrix ts;
    matrixMultiply(&st, s, t);  // scale first, then translate
    matrixMultiply(&ts, t, s);  // translate first, then scale
    expectVec4(transform({1, 1, 1}, st), 12, 23, 34, 1);
    expectVec4(transform({1, 1, 1}, ts), 22, 63, 124, 1);

    // The output may alias an input.
    Matrix a = s;
    matrixMultiply(&a, a, t);
    expectVec4(transform({1, 1, 1}, a), 12, 23, 34, 1);
    Matrix b = t;
    matrixMultiply(&b, s, b);
    expectVec4(transform({1, 1, 1}, b), 12, 23, 34, 1);

    Matrix id;
    matrixIdentity(&id);
    expectMatrix(id, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(Math3d, CatmullRomPassesThroughTheInnerPoints) {
    const Vec3 v0{0, 10, -1};
    const Vec3 v1{0, 20, 5};
    const Vec3 v2{1, 30, 7};
    const Vec3 v3{3, 40, 0};
    Vec3 out;
    EXPECT_EQ(vec3CatmullRom(&out, v0, v1, v2, v3, 0.0f), &out);
    EXPECT_FLOAT_EQ(out.x, 0.0f);
    EXPECT_FLOAT_EQ(out.y, 20.0f);
    EXPECT_FLOAT_EQ(out.z, 5.0f);
    vec3CatmullRom(&out, v0, v1, v2, v3, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 30.0f);
    EXPECT_FLOAT_EQ(out.z, 7.0f);
    // x: weights at s = 0.5 are (-0.125, 1.125, 1.125, -0.125) / 2 -> 0.5 * (1.125 - 0.375).
    // y: evenly spaced points stay on the line.
    vec3CatmullRom(&out, v0, v1, v2, v3, 0.5f);
    EXPECT_NEAR(out.x, 0.375f, kTolerance);
    EXPECT_NEAR(out.y, 25.0f, kTolerance);
    // x at s = 0.25: weights w2 = 0.453125, w3 = -0.046875 -> 0.5 * (0.453125 - 0.140625).
    vec3CatmullRom(&out, v0, v1, v2, v3, 0.25f);
    EXPECT_NEAR(out.x, 0.15625f, kTolerance);
    // Negative s extends the curve backwards (s = -1: weights (-2, 5, -2, 0) / 2 on y).
    vec3CatmullRom(&out, v0, v1, v2, v3, -1.0f);
    EXPECT_NEAR(out.y, 0.5f * (-2 * 10 + 5 * 20 - 2 * 30), kTolerance);
}

}  // namespace
