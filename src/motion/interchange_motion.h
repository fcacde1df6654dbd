// The interchange's motion: pure functions of the show time, the order and the last hits.
#pragma once

#include <cstdint>

#include "motion/beat_values.h"
#include "platform/math/math3d.h"

// One camera mode of the orbit, chosen by the order index.
struct InterchangeMode {
    float eyeHeight;       // scene units
    float targetHeight;    // scene units, the look-at point above the centre
    float radius;          // scene units, of the eye's circle
    uint32_t orbitOffset;  // ms added to the show time for the eye's angle
    uint32_t clearColor;   // ARGB
};
InterchangeMode interchangeMode(int32_t order);

// Everything an interchange frame derives from the show time and the order index.
struct InterchangeFrame {
    lv::math::Matrix world;      // the interchange: the identity
    lv::math::Matrix logoWorld;  // the skull logo
    lv::math::Vec3 eye;
    lv::math::Vec3 target;
    lv::math::Matrix view;
    lv::math::Matrix projection;
};
InterchangeFrame interchangeCamera(uint32_t now, int32_t order);

// The two sweep values handed to the effect.
using InterchangeSweep = RadialSweep;
// For last hits at `lastSweepHit` (code 0) and `lastPulseHit` (code 6), ms of show time.
InterchangeSweep interchangeSweep(int32_t lastSweepHit, int32_t lastPulseHit, uint32_t now);
