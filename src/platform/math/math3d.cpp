/*
 * Builds 4 x 4 transforms for row vectors and applies them to points: a vector multiplies from the
 * left, so translation sits in row 3 and in a product the left matrix acts first. The view and
 * projection builders are left-handed, with +z pointing into the picture. Results go to the
 * caller's `out`, which is also returned so that calls can be nested. The vector helpers at the
 * top serve the view builder, and the rotation builders feed the yaw-pitch-roll product.
 */
#include "platform/math/math3d.h"

#include <cmath>

namespace lv::math {
namespace {

Vec3 subtract(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector stays zero rather than turning into NaNs.
Vec3 normalize(const Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix* matrixIdentity(Matrix* out) {
    *out = Matrix{};
    for (int i = 0; i < 4; ++i) {
        out->m[i][i] = 1.0f;
    }
    return out;
}

Matrix* matrixLookAtLH(Matrix* out, const Vec3& eye, const Vec3& at, const Vec3& up) {
    const Vec3 zaxis = normalize(subtract(at, eye));
    Vec3 side = cross(up, zaxis);
    // Looking along the up vector (straight down or up) leaves no side axis, and the plain
    // formula would build a view of zeros. Any up across the view would do; world -z keeps the
    // picture's top where it was for a camera that tips from facing -z to looking straight down
    // (+y when the view itself runs along z). The threshold is far below any tilt a camera path
    // makes, so every other view is built exactly as before.
    const float upLength2 = dot(up, up);
    // With zaxis of unit length, side's squared length is up's times sin² of the angle between
    // them, so scaling by upLength2 makes the test independent of up's length: it triggers below a
    // sine of about 1e-6. A zero up also lands here. Looking straight down, zaxis (0, -1, 0) gives
    // side (-1, 0, 0) and yaxis (0, 0, -1).
    if (dot(side, side) <= 1e-12f * upLength2) {
        const Vec3 fallback =
            std::fabs(zaxis.z) > 0.9f ? Vec3{0.0f, 1.0f, 0.0f} : Vec3{0.0f, 0.0f, -1.0f};
        side = cross(fallback, zaxis);
    }
    const Vec3 xaxis = normalize(side);
    // Already of unit length, because zaxis and xaxis are perpendicular unit vectors.
    const Vec3 yaxis = cross(zaxis, xaxis);
    *out = Matrix{{{xaxis.x, yaxis.x, zaxis.x, 0.0f},
                   {xaxis.y, yaxis.y, zaxis.y, 0.0f},
                   {xaxis.z, yaxis.z, zaxis.z, 0.0f},
                   {-dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1.0f}}};
    return out;
}

// fovY is the full vertical angle in radians; zn and zf must differ. Depth after the divide by w
// runs from 0 at zn to 1 at zf: with zn = 1 and zf = 101, z = 101 gives 1.01 * 101 - 1.01 = 101,
// over w = 101.
Matrix* matrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    *out = Matrix{};
    out->m[0][0] = xScale;
    out->m[1][1] = yScale;
    out->m[2][2] = zf / (zf - zn);
    // Copies view-space z into w, which makes the later divide shrink distant points.
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zn * zf / (zf - zn);
    return out;
}

// A positive quarter turn takes +y to +z.
Matrix* matrixRotationX(Matrix* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrixIdentity(out);
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
    return out;
}

// A positive quarter turn takes +z to +x, hence the minus sign above the diagonal, unlike the
// other two rotations.
Matrix* matrixRotationY(Matrix* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
    return out;
}

Matrix* matrixRotationZ(Matrix* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    matrixIdentity(out);
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
    return out;
}

// Roll acts first, then pitch, then yaw.
Matrix* matrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll) {
    Matrix z;
    Matrix x;
    Matrix y;
    matrixRotationZ(&z, roll);
    matrixRotationX(&x, pitch);
    matrixRotationY(&y, yaw);
    matrixMultiply(out, z, x);
    return matrixMultiply(out, *out, y);
}

Matrix* matrixScaling(Matrix* out, float sx, float sy, float sz) {
    *out = Matrix{};
    out->m[0][0] = sx;
    out->m[1][1] = sy;
    out->m[2][2] = sz;
    out->m[3][3] = 1.0f;
    return out;
}

Matrix* matrixTranslation(Matrix* out, float x, float y, float z) {
    matrixIdentity(out);
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

Matrix* matrixMultiply(Matrix* out, const Matrix& a, const Matrix& b) {
    // Built in a local so that `out` may be `a` or `b`, as the yaw-pitch-roll product needs.
    Matrix result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            result.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] +
                                 a.m[row][2] * b.m[2][col] + a.m[row][3] * b.m[3][col];
        }
    }
    *out = result;
    return out;
}

// The curve runs from v1 at s = 0 to v2 at s = 1; v0 and v3 only shape the tangents. The weights
// sum to 2, hence the 0.5: at s = 0.5 the halved weights are -1/16, 9/16, 9/16, -1/16.
Vec3* vec3CatmullRom(Vec3* out, const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& v3,
                     float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float w0 = -s3 + 2.0f * s2 - s;
    const float w1 = 3.0f * s3 - 5.0f * s2 + 2.0f;
    const float w2 = -3.0f * s3 + 4.0f * s2 + s;
    const float w3 = s3 - s2;
    *out = Vec3{0.5f * (w0 * v0.x + w1 * v1.x + w2 * v2.x + w3 * v3.x),
                0.5f * (w0 * v0.y + w1 * v1.y + w2 * v2.y + w3 * v3.y),
                0.5f * (w0 * v0.z + w1 * v1.z + w2 * v2.z + w3 * v3.z)};
    return out;
}

// Treats v as a point with w = 1, so translation applies. The result is not divided by w; after a
// perspective matrix that is left to the caller.
Vec4* vec3Transform(Vec4* out, const Vec3& v, const Matrix& m) {
    const Vec4 result{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                      v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                      v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
                      v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
    *out = result;
    return out;
}

}  // namespace lv::math
