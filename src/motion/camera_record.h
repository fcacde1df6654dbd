// The record every scene allocates for its camera: where it looks and where it stands. The
// scene's camera update rewrites it in every frame before anything reads it.
#pragma once

#include "platform/math/math3d.h"

struct CameraRecord {
    lv::math::Vec3 target;  // the look-at point, scene units
    lv::math::Vec3 eye;     // the eye position, scene units
};
