// The light wall's layout, lights and camera: pure functions of the show time and the light map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math3d.h"

constexpr int kWallColumns = 32;
constexpr int kWallRows = 24;  // the wall reads picture rows 0 to 23
constexpr int kWallRods = kWallColumns * kWallRows;

// The brightness per pixel of the scroller picture: the red byte (0..255) of each pixel, row by
// row from the top, left to right. Empty (width 0) when the picture did not decode.
struct LightMap {
    int32_t count = 0;             // width * height
    std::vector<uint32_t> values;  // `count` values, 0..255
    int32_t width = 0;             // pixels
    int32_t height = 0;            // pixels
};

// Where rod column j (0..31, towards +z) and rod row i (0..23, row 0 at the bottom) look in a
// picture `width` pixels wide at show time `now` (ms) for a window that opened at `start` (ms):
// the picture moves one column every 20 ms, its top row on the top row of rods.
struct LightMapPlace {
    uint32_t column;
    uint32_t row;
};
LightMapPlace wallLightPlace(uint32_t now, uint32_t start, uint32_t width, int j, int i);

// The "g_lightValue" of rod (j, i): the light-map value at its place / 300 (0 to 0.85); 0 for a
// place outside the map (the empty map of a picture that did not decode).
float wallLightValue(const LightMap& map, uint32_t now, uint32_t start, int j, int i);

// The rod's translation: (0, i * 0.15 - 1.2, j * 0.15 - 2.4), the wall in the plane x = 0.
lv::math::Matrix wallRodWorld(int j, int i);

// The camera at show time `now` (ms) for a window that opened at `start` (ms): circling the
// wall's middle at radius 1.5, 0.2 below it, from 1.7 rad at the start at 0.1 rad per second.
struct WallCamera {
    float angle;  // radians
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};
WallCamera wallCamera(uint32_t now, uint32_t start);
