// The city's motion and values: pure functions of the show time, the order and the row, and the
// cubes' fall with the wall clock.
#pragma once

#include <array>
#include <cstdint>

#include "motion/camera_path.h"
#include "platform/math/math3d.h"

constexpr int kCityCubeCount = 400;
using CityCubes = std::array<lv::math::Vec3, kCityCubeCount>;  // scene units

// The camera of one frame.
struct CityView {
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix world;  // the identity: the city is drawn where the model puts it
    lv::math::Matrix view;
    lv::math::Matrix projection;
};

// The opening's eye and look-at paths: 4 keys each, resting from 30000 ms of show time.
CameraPath cityEyePath();
CameraPath cityTargetPath();

// The orbit's period divisor P (ms per radian): 8000, shrinking by 0.5 per ms through order 52
// below row 448, never below 1.
float cityOrbitPeriod(uint32_t now, int32_t order, int32_t row);
// The orbit radius (scene units): 5.2, widening from 0 over the first eight rows of order 4.
float cityOrbitRadius(int32_t order, int32_t row);
// The camera at show time `now` (ms) in (order, row); pathEye and pathTarget are the opening
// paths evaluated at `now` (used in orders 0 and 1).
CityView cityCamera(uint32_t now, int32_t order, int32_t row, const lv::math::Vec3& pathEye,
                    const lv::math::Vec3& pathTarget);
// The same with the opening paths evaluated here (tools and tests).
CityView cityCameraAt(uint32_t now, int32_t order, int32_t row);

// "g_lightAttenuation": 0 for the dark city (orders 0-3, 52, 61 on, and order 60 after row
// 64), 1 otherwise.
float cityLightAttenuation(int32_t order, int32_t row);
// "g_cityMultiplier": 1, falling by 0.2 a row through order 65 down to 0.5.
float cityMultiplier(int32_t order, int32_t row);
// Light rays in orders 53 to 59 and the first 64 rows of order 60; cubes from order 59 on.
bool cityDrawsRays(int32_t order, int32_t row);
bool cityDrawsCubes(int32_t order);

// The values handed to "g_radialSweep" and "g_radialSweepPosition" for the last frames on which
// code 6 (width) and code 0 (position) occurred (ms of show time, -1000 = never).
struct CitySweep {
    float radialSweep;          // 0.1 at rest, 0.6 on a clap, back to 0.1 within 100 ms
    float radialSweepPosition;  // 0 at rest, 12.5 on a kick, back to 0 within 500 ms
};
CitySweep citySweep(int32_t lastPositionBeat, int32_t lastWidthBeat, uint32_t now);

// The cube table from the C runtime's sequence: 1200 draws, x then y then z per cube. Draws
// from the process-wide state, which the show never reseeds.
CityCubes makeCityCubes();
// A cube's height after the wall clock went from lastClock to clock (ms, wrapping): 0.5 units a
// second down; below 0 it starts again at 4.0.
float cityCubeFall(float y, uint32_t clockMs, uint32_t lastClockMs);
// A cube's placement: spun by spinTime (ms of show time, 230 more for each pass) and moved to p.
lv::math::Matrix cityCubeWorld(int32_t spinTime, const lv::math::Vec3& p);
