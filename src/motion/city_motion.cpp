/*
 * Computes what the city scene needs for a frame from the show time, order and row. cityCamera
 * chooses between the opening paths and several orbits, taking the orbit's speed and size from
 * cityOrbitPeriod and cityOrbitRadius, while the small functions after it switch lights, rays and
 * cubes by order. No state is kept here between calls: the caller holds the cubes' heights and the
 * times of the last hits and passes them back in.
 */
#include "motion/city_motion.h"

#include <algorithm>
#include <cmath>

#include "motion/beat_values.h"
#include "motion/projection.h"
#include "platform/crt/crt_random.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr uint32_t kPathEndMs = 30000;
constexpr float kOrbitRadius = 5.2f;              // scene units
constexpr float kPeriod = 8000.0f;                // ms per radian
constexpr uint32_t kPeriodShrinkFromMs = 205312;  // show time where order 52 begins
constexpr float kFieldOfView = 1.5707964f;        // radians, vertical
constexpr float kNearPlane = 0.01f;

// The last two keys share one point, yet the curve still moves between them, because its tangent
// at 12000 ms also depends on the key at 2000 ms. From the last key at 14000 ms evaluate already
// returns the end point, ahead of kPathEndMs.
constexpr CameraKey kPathKeys[4] = {
    {0, {0.0f, 0.2f, -2.0f}, {0.0f, -0.1f, -2.0f}},
    {2000, {0.0f, 0.2f, -1.8f}, {0.0f, 0.0f, -2.0f}},
    {12000, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
    {14000, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
};

}  // namespace

CameraPath cityEyePath() {
    return cameraPathFromKeys(kPathEndMs, kPathKeys, CameraPathOf::Eye);
}
CameraPath cityTargetPath() {
    return cameraPathFromKeys(kPathEndMs, kPathKeys, CameraPathOf::Target);
}

float cityOrbitPeriod(uint32_t now, int32_t order, int32_t row) {
    if (order != 52 || row >= 448)
        return kPeriod;
    // Signed, so a time slightly before the start gives a period just above 8000 and not a huge
    // difference. 4000 ms in, the period is 6000; it reaches the floor of 1 after 15998 ms.
    const int32_t since = static_cast<int32_t>(now - kPeriodShrinkFromMs);
    return std::max(1.0f, kPeriod - static_cast<float>(since) * 0.5f);
}

float cityOrbitRadius(int32_t order, int32_t row) {
    if (order == 4 && row < 8)
        return static_cast<float>(row) * 0.125f * kOrbitRadius;
    return kOrbitRadius;
}

CityView cityCamera(uint32_t now, int32_t order, int32_t row, const Vec3& pathEye,
                    const Vec3& pathTarget) {
    using namespace lv::math;
    CityView v;
    matrixTranslation(&v.world, 0.0f, 0.0f, 0.0f);
    const double period = cityOrbitPeriod(now, order, row);
    const float r = cityOrbitRadius(order, row);
    // The whole show time is divided, not the time since the order began, so a shrinking period
    // also turns the angle already covered: at 209312 ms it is about 34.9 radians instead of 26.2.
    const float a = static_cast<float>(now / period);
    if (order == 0 || order == 1) {
        v.eye = pathEye;
        v.target = pathTarget;
    } else if (order == 6 || order == 7) {
        // The low orbit runs the other way round.
        const float back = static_cast<float>(-static_cast<int32_t>(now) / period);
        v.eye = {std::cos(back) * kOrbitRadius, 0.2f, std::sin(back) * kOrbitRadius};
        v.target = {0.0f, 0.0f, 0.0f};
    } else if (order == 11 || order == 12) {
        // The small circle keeps the eye from standing exactly above the target, where the line of
        // sight would be parallel to the up vector and the look-at matrix undefined.
        v.eye = {std::cos(a) * 0.1f, 2.7f, std::sin(a) * 0.1f};
        v.target = {0.0f, 0.0f, 0.0f};
    } else if (order == 52 && row >= 129 && row <= 447) {
        v.eye = {std::cos(a) * 0.2f, 2.7f, std::sin(a) * 0.2f};
        v.target = {0.0f, 0.0f, 0.0f};
    } else {
        v.eye = {std::cos(a) * r, 0.7f, std::sin(a) * r};
        v.target = {0.0f, -1.0f, 0.0f};
    }
    matrixLookAtLH(&v.view, v.eye, v.target, {0.0f, 1.0f, 0.0f});
    v.projection = sceneProjection(kFieldOfView, kNearPlane);
    return v;
}

CityView cityCameraAt(uint32_t now, int32_t order, int32_t row) {
    CameraPath eye = cityEyePath(), target = cityTargetPath();
    eye.evaluate(now);
    target.evaluate(now);
    return cityCamera(now, order, row, eye.position, target.position);
}

float cityLightAttenuation(int32_t order, int32_t row) {
    if (order < 4 || order == 52 || order > 60 || (order == 60 && row > 64))
        return 0.0f;
    return 1.0f;
}

float cityMultiplier(int32_t order, int32_t row) {
    if (order != 65)
        return 1.0f;
    // Rows 0, 1 and 2 give 1.0, 0.8 and 0.6; from row 3 on the floor of 0.5 holds.
    return std::max(0.5f, 1.0f - 0.2f * static_cast<float>(row));
}

bool cityDrawsRays(int32_t order, int32_t row) {
    return (order >= 53 && order <= 59) || (order == 60 && row < 64);
}
bool cityDrawsCubes(int32_t order) {
    return order >= 59;
}

CitySweep citySweep(int32_t lastPositionBeatMs, int32_t lastWidthBeatMs, uint32_t now) {
    const RadialSweep sweep = radialSweep(lastPositionBeatMs, lastWidthBeatMs, now);
    // RadialSweep has the position first and CitySweep the width, hence the swap.
    return {sweep.width, sweep.position};
}

CityCubes makeCityCubes() {
    CityCubes cubes;
    for (Vec3& c : cubes) {
        // x and z fall in -5.0 to 4.9 in steps of 0.1, y in 9.2 to 12.19 in steps of 0.01. Adding
        // or reordering draws changes the cubes that follow.
        c.x = static_cast<float>((lv::crt::rand() % 100) / 10.0 - 5.0);
        c.y = static_cast<float>((lv::crt::rand() % 300) / 100.0 + 9.2);
        c.z = static_cast<float>((lv::crt::rand() % 100) / 10.0 - 5.0);
    }
    return cubes;
}

float cityCubeFall(float y, uint32_t clockMs, uint32_t lastClockMs) {
    // The unsigned difference stays right when the clock wraps between the two readings.
    const float fallen = y - static_cast<float>((clockMs - lastClockMs) / 2000.0);
    return fallen < 0.0f ? 4.0f : fallen;
}

Matrix cityCubeWorld(int32_t spinTime, const Vec3& p) {
    using namespace lv::math;
    Matrix spin, move, out;
    matrixRotationYawPitchRoll(&spin, static_cast<float>(spinTime / 500.0),
                               static_cast<float>(spinTime / 720.0),
                               static_cast<float>(spinTime / 810.0));
    matrixTranslation(&move, p.x, p.y, p.z);
    // Spin comes before move, so the cube turns about its own centre and does not swing around the
    // origin.
    return *matrixMultiply(&out, spin, move);
}
