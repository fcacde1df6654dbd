// The spiral stair's motion: a pure function of the show time.
#pragma once

#include <cstdint>

#include "platform/math/math3d.h"

// Everything a stair frame derives from the show time.
struct SpiralStairFrame {
    lv::math::Matrix world;  // the stair never moves: always the identity
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};

// The stair's camera update for show time `now` (ms).
SpiralStairFrame spiralStairCamera(uint32_t now);
