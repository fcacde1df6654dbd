// platform/math: 4x4 matrices in the row-vector convention (v' = v * M, products with the
// first-named matrix on the left: world x view), 3- and 4-vectors, left-handed look-at and
// perspective, and the uniform Catmull-Rom curve.
//
// Every function writes its result through the first argument and returns it, so calls chain.
// Angles are radians. Layout: m[row][col]; translation lives in row 3.
#pragma once

namespace lv::math {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
struct alignas(16) Matrix {
    float m[4][4] = {};
    const float* data() const { return &m[0][0]; }
};

Matrix* matrixIdentity(Matrix* out);
// zaxis = normalize(at - eye), xaxis = normalize(cross(up, zaxis)), yaxis = cross(zaxis, xaxis);
// rows: (xaxis.x yaxis.x zaxis.x 0) ... (-dot(xaxis,eye) -dot(yaxis,eye) -dot(zaxis,eye) 1).
// A view along up itself (eye straight above or below the target) takes world -z as its up
// instead (+y for a view along z), so it stays orthonormal; every other view is the formula's.
Matrix* matrixLookAtLH(Matrix* out, const Vec3& eye, const Vec3& at, const Vec3& up);
// yScale = cot(fovY/2), xScale = yScale/aspect; m22 = zf/(zf-zn), m23 = 1, m32 = -zn*zf/(zf-zn).
Matrix* matrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf);
Matrix* matrixRotationX(Matrix* out, float angle);
Matrix* matrixRotationY(Matrix* out, float angle);
Matrix* matrixRotationZ(Matrix* out, float angle);
// Roll about z, then pitch about x, then yaw about y: M = Rz(roll) * Rx(pitch) * Ry(yaw).
Matrix* matrixRotationYawPitchRoll(Matrix* out, float yaw, float pitch, float roll);
Matrix* matrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* matrixTranslation(Matrix* out, float x, float y, float z);
// out = a * b (out may alias a or b).
Matrix* matrixMultiply(Matrix* out, const Matrix& a, const Matrix& b);

// 0.5 * ((-s^3 + 2s^2 - s) v0 + (3s^3 - 5s^2 + 2) v1 + (-3s^3 + 4s^2 + s) v2 + (s^3 - s^2) v3):
// v1 at s = 0, v2 at s = 1.
Vec3* vec3CatmullRom(Vec3* out, const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& v3,
                     float s);
// (x, y, z, 1) * m.
Vec4* vec3Transform(Vec4* out, const Vec3& v, const Matrix& m);

}  // namespace lv::math
