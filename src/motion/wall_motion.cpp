/*
 * Scrolls a picture's brightness over a grid of rods and circles a camera round it. wallLightPlace
 * maps a rod to a picture cell, and wallLightValue checks that cell against the map before reading
 * it.
 */
#include "motion/wall_motion.h"

#include <cmath>

#include "motion/projection.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr uint32_t kScrollStepMs = 20;  // one picture column per step
constexpr uint32_t kColumnBias = 1032;  // keeps the column's intermediate value positive

}  // namespace

LightMapPlace wallLightPlace(uint32_t now, uint32_t start, uint32_t width, int j, int i) {
    const uint32_t q = (now - start) / kScrollStepMs;
    // The bias is added before the last modulo because subtracting j can wrap below zero: with
    // width 258, q = 0 and j = 3 give 1029 % 258 = 255. The width must not be 0, which
    // wallLightValue ensures.
    const uint32_t column = ((q % width) - static_cast<uint32_t>(j) + kColumnBias) % width;
    return {column, static_cast<uint32_t>(kWallRows - 1 - i)};
}

float wallLightValue(const LightMap& map, uint32_t now, uint32_t start, int j, int i) {
    if (map.width <= 0)
        return 0.0f;
    const LightMapPlace place = wallLightPlace(now, start, static_cast<uint32_t>(map.width), j, i);
    const size_t index =
        static_cast<size_t>(place.row) * static_cast<size_t>(map.width) + place.column;
    // The column is always below the width, so this catches rows missing from a picture that is
    // too short.
    if (index >= map.values.size())
        return 0.0f;
    return static_cast<float>(map.values[index]) / 300.0f;
}

Matrix wallRodWorld(int j, int i) {
    Matrix world;
    // Computed in double and handed on as 32-bit floats, like every scene's constants.
    lv::math::matrixTranslation(&world, 0.0f, static_cast<float>(i * 0.15 - 1.2),
                                static_cast<float>(j * 0.15 - 2.4));
    return world;
}

WallCamera wallCamera(uint32_t now, uint32_t start) {
    int32_t tau = static_cast<int32_t>(now - start);
    // Until the window opens the camera holds its starting angle.
    if (tau < 0)
        tau = 0;
    WallCamera c;
    c.angle = static_cast<float>((static_cast<double>(tau) + 17000.0) / 10000.0);
    c.eye = {std::cos(c.angle) * 1.5f, -0.2f, std::sin(c.angle) * 1.5f};
    c.target = {0.0f, 0.0f, 0.0f};
    lv::math::matrixLookAtLH(&c.view, c.eye, c.target, Vec3{0.0f, 1.0f, 0.0f});
    c.projection = sceneProjection(1.5707964f, 0.1f);
    return c;
}
