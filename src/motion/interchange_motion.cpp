/*
 * Turns the show time and an order index into the matrices of one frame: a camera orbiting the
 * centre and a logo on its own circle. interchangeCamera takes the orbit's shape from
 * interchangeMode and uses the time only for angles, so no state passes between calls.
 * interchangeSweep hands its arguments on to radialSweep.
 */
#include "motion/interchange_motion.h"

#include <cmath>

#include "motion/beat_values.h"
#include "motion/projection.h"
#include "motion/quotient.h"

using lv::math::Matrix;
using lv::math::Vec3;

namespace {

constexpr InterchangeMode kLowOrbit{1.8f, 10.0f, 25.2f, 0, 0xFF1A1510u};
constexpr InterchangeMode kWideOrbit{10.0f, 1.0f, 55.0f, 12000, 0xFF0B0805u};
constexpr InterchangeMode kMiddleOrbit{5.0f, 2.0f, 25.2f, 0, 0xFF1A1510u};

}  // namespace

InterchangeMode interchangeMode(int32_t order) {
    if (order < 42)
        return kLowOrbit;
    if (order <= 45)
        return kWideOrbit;
    return kMiddleOrbit;
}

InterchangeSweep interchangeSweep(int32_t lastSweep, int32_t lastPulse, uint32_t now) {
    return radialSweep(lastSweep, lastPulse, now);
}

InterchangeFrame interchangeCamera(uint32_t now, int32_t order) {
    using namespace lv::math;
    InterchangeFrame f;
    matrixTranslation(&f.world, 0.0f, 0.0f, 0.0f);

    // The logo turns about its own vertical axis while it runs round its circle above the
    // decks.
    const float phi = over(now + 4000u, 4000.0);
    const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    Matrix spin, place;
    matrixRotationY(&spin, over(now, 7000.0));
    matrixTranslation(&place, -25.2f * cosPhi, 25.0f, -25.2f * sinPhi);
    // The spin comes first in the product, so the logo turns about its own origin before it is
    // moved out; swapped, the spin would swing it round the world's vertical axis.
    matrixMultiply(&f.logoWorld, spin, place);

    const InterchangeMode mode = interchangeMode(order);
    const float psi = over(now + mode.orbitOffset, 5500.0);
    const float cosPsi = std::cos(psi), sinPsi = std::sin(psi);
    f.eye = {mode.radius * cosPsi, mode.eyeHeight, mode.radius * sinPsi};
    f.target = {0.0f, mode.targetHeight, 0.0f};
    matrixLookAtLH(&f.view, f.eye, f.target, Vec3{0.0f, 1.0f, 0.0f});
    f.projection = sceneProjection(1.5707964f, 0.1f);
    return f;
}
