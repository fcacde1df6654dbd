// The cube drill's motion: pure functions of the show time and the order.
#pragma once

#include <array>
#include <cstdint>

#include "platform/math/math3d.h"

// One orbit of the camera: the eye circles the vertical axis at `height` and `radius` (a
// negative radius puts the eye on the opposite side of the circle).
struct CubeDrillOrbit {
    float msPerRadian;  // ms of show time per radian of the orbit
    float radius;       // scene units
    float height;       // scene units
};

// Indexed by preset number; orders 17 to 24 select presets 0 to 7.
inline constexpr std::array<CubeDrillOrbit, 8> kCubeDrillOrbits = {{
    {4900.0f, 0.2f, 3.0f},
    {4200.0f, 3.5f, -2.5f},
    {4500.0f, -2.0f, 2.7f},
    {4200.0f, 1.5f, 2.9f},
    {4600.0f, 0.8f, -4.0f},
    {3500.0f, 0.5f, 2.8f},
    {4200.0f, 0.2f, -0.5f},
    {6000.0f, -0.3f, -3.2f},
}};

inline constexpr float kCubeDrillFovY = 0.78539819f;  // radians, vertical
inline constexpr float kCubeDrillNear = 0.5f;         // scene units

// The preset of `order`: (order - 17) as a truncating remainder by 8, and 0 where that is
// negative (every order before the scene's first).
int cubeDrillPreset(int32_t order);
// True when the orbit runs backwards at `order`: (order - 17) is even, negative values included.
bool cubeDrillReversed(int32_t order);

// Everything a frame derives from the show time `now` (ms) and the current order.
struct CubeDrillFrame {
    lv::math::Matrix world;  // the knot's turn about Z, one radian per 8000 ms
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};
CubeDrillFrame cubeDrillCamera(uint32_t now, int32_t order);
