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

// The look-at formula with nothing added, for comparing ordinary views bit for bit.
Matrix plainLookAt(const Vec3& eye, const Vec3& at, const Vec3& up) {
    auto cross = [](const Vec3& a, const Vec3& b) {
        return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto normalize = [&](const Vec3& v) {
        const float length = std::sqrt(dot(v, v));
        return Vec3{v.x / length, v.y / length, v.z / length};
    };
    const Vec3 z = normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const Vec3 x = normalize(cross(up, z));
    const Vec3 y = cross(z, x);
    return Matrix{{{x.x, y.x, z.x, 0.0f},
                   {x.y, y.y, z.y, 0.0f},
                   {x.z, y.z, z.z, 0.0f},
                   {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f}}};
}

TEST(Math3d, LookAtStaysAnOrthonormalViewWhenLookingAlongUp) {
    struct Case {
        const char* name;
        Vec3 eye, at, up;
        bool ordinary;  // the plain formula works: the result must be exactly its result
    };
    const Case cases[] = {
        {"straight down (an opening that starts above its target)",
         {0, 0.2f, -2},
         {0, -0.1f, -2},
         {0, 1, 0},
         false},
        {"straight down onto the orbit's centre", {0, 0.7f, 0}, {0, -1, 0}, {0, 1, 0}, false},
        {"straight up", {1, -4, 2}, {1, 6, 2}, {0, 1, 0}, false},
        {"straight down, longer up vector", {0, 5, 0}, {0, 0, 0}, {0, 3, 0}, false},
        {"along z with up along z", {0, 0, -3}, {0, 0, 4}, {0, 0, 1}, false},
        {"along -z with up along z", {0, 0, 3}, {0, 0, -4}, {0, 0, 1}, false},
        {"from the side", {3, 0, 0}, {0, 0, 0}, {0, 1, 0}, true},
        {"an orbit looking down at its centre", {-4.9f, 0.7f, 1.6f}, {0, -1, 0}, {0, 1, 0}, true},
        {"high and tight, just off vertical", {0.2f, 2.7f, 0.01f}, {0, 0, 0}, {0, 1, 0}, true},
        {"a thousandth off straight down", {0.001f, 1, 0}, {0, 0, 0}, {0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix view;
        matrixLookAtLH(&view, c.eye, c.at, c.up);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(std::isfinite(view.m[r][k]));
        // The rotation's columns are the view's right, up and forward axes: unit and square.
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) {
                float d = 0.0f;
                for (int r = 0; r < 3; ++r) d += view.m[r][a] * view.m[r][b];
                EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, kTolerance) << "axes " << a << ", " << b;
            }
        }
        // The eye sits at the origin and the target straight ahead of it.
        const float far = std::sqrt((c.at.x - c.eye.x) * (c.at.x - c.eye.x) +
                                    (c.at.y - c.eye.y) * (c.at.y - c.eye.y) +
                                    (c.at.z - c.eye.z) * (c.at.z - c.eye.z));
        expectVec4(transform(c.eye, view), 0, 0, 0, 1);
        expectVec4(transform(c.at, view), 0, 0, far, 1);
        // Left-handed: right x up = forward.
        const float det =
            view.m[0][0] * (view.m[1][1] * view.m[2][2] - view.m[2][1] * view.m[1][2]) -
            view.m[1][0] * (view.m[0][1] * view.m[2][2] - view.m[2][1] * view.m[0][2]) +
            view.m[2][0] * (view.m[0][1] * view.m[1][2] - view.m[1][1] * view.m[0][2]);
        EXPECT_NEAR(det, 1.0f, kTolerance);
        if (c.ordinary) {
            const Matrix plain = plainLookAt(c.eye, c.at, c.up);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(view.m[r][k], plain.m[r][k]) << "m[" << r << "][" << k << "]";
        }
    }
}

TEST(Math3d, LookingStraightDownKeepsThePictureTopTowardsMinusZ) {
    // The frame after looking straight down, the opening glide faces -z a little: its picture's
    // top already points to -z, so the straight-down frame must not turn the picture about.
    Matrix down, next;
    matrixLookAtLH(&down, {0, 0.2f, -2}, {0, -0.1f, -2}, {0, 1, 0});
    matrixLookAtLH(&next, {0, 0.2f, -1.99f}, {0, -0.1f, -2}, {0, 1, 0});
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(down.m[r][0], next.m[r][0], 0.05f) << "right axis, row " << r;
        EXPECT_NEAR(down.m[r][1], next.m[r][1], 0.05f) << "up axis, row " << r;
    }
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
