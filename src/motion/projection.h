// The projection every scene draws with: a left-handed perspective of the fixed 16:9 picture
// (the chain's scene target is 16:9 whatever the window's shape) with its far plane at 100.
#pragma once

#include "platform/math/math3d.h"

constexpr float kSceneAspect = 16.0f / 9.0f;
constexpr float kSceneFarPlane = 100.0f;

// fovY in radians, zNear in scene units.
inline lv::math::Matrix sceneProjection(float fovY, float zNear) {
    lv::math::Matrix m;
    lv::math::matrixPerspectiveFovLH(&m, fovY, kSceneAspect, zNear, kSceneFarPlane);
    return m;
}
